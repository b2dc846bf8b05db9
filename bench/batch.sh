#!/usr/bin/env bash
# Measures cartpatch-cli on a batch of images of mixed sizes (4 to 32 MiB)
# against cp of the same files followed by sync. Run by hand:
#   bash bench/batch.sh
# Environment: BENCH_BUILD (build folder, default build/bench), BENCH_IMAGES
# (default 200, about 3.5 GiB of disk twice over), BENCH_ROUNDS (default 3).
# Needs GNU time (package "time").
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD:-build/bench}
images=${BENCH_IMAGES:-200}
rounds=${BENCH_ROUNDS:-3}

for tool in cmake cp python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target cartpatch-cli --parallel "$(nproc 2>/dev/null || echo 2)" >/dev/null

python3 bench/batch_vs_copy.py "$build/cli/cartpatch-cli" "$build/batch-run" "$images" "$rounds"
rm -rf "$build/batch-run"
