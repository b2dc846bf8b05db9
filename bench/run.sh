#!/usr/bin/env bash
# Measures cartpatch-cli on a 32 MiB image against the floor for the same
# work: one whole read and one whole write of the file with dd. Run by hand:
#   bash bench/run.sh
# Environment: BENCH_BUILD (build folder, default build/bench), BENCH_ROUNDS
# (timed runs of each command, default 30). Needs GNU time (package "time").
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD:-build/bench}
rounds=${BENCH_ROUNDS:-30}

for tool in cmake dd python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target cartpatch-cli --parallel "$(nproc 2>/dev/null || echo 2)" >/dev/null

exec python3 bench/cli_vs_copy.py "$build/cli/cartpatch-cli" "$build/bench-run" "$rounds"
