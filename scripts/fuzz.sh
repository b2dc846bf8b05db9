#!/usr/bin/env bash
# Fuzzes the image operations with libFuzzer for SECONDS (default 60):
#   bash scripts/fuzz.sh [SECONDS]
# Builds the target with clang in build/fuzz and runs it on a scratch copy of
# tests/fuzz/corpus in build/fuzz/corpus, so the checked-in seeds stay as they
# are; what one run finds there, the next run starts from (delete the folder to
# start over). A crash leaves its input in build/fuzz/ (crash-*); replay it with
#   build/fuzz/tests/fuzz/fuzz_image_operations build/fuzz/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
folder=build/fuzz
# Inputs beyond a few KiB only slow the runs: every rule already shows on
# small images.
max_len=4096

bash scripts/install-deps.sh --fuzz

cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCARTPATCH_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build "$folder" --parallel 2 --target fuzz_image_operations

mkdir -p "$folder/corpus"
cp tests/fuzz/corpus/* "$folder/corpus/"

cd "$folder"
./tests/fuzz/fuzz_image_operations -max_len="$max_len" -max_total_time="$seconds" -print_final_stats=1 corpus
