#!/usr/bin/env bash
# Builds cartpatch three ways and runs every test:
#   build/native    Linux build: unit tests, window-logic tests, console and
#                   command-line tests
#   build/sanitize  the same suite under AddressSanitizer and UBSan
#   build/windows   the 32-bit Windows programs, tested end to end under Wine
# and then checks the release (scripts/test-release.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

build_and_test() {
    local folder=$1
    shift
    echo "=== ${folder}"
    cmake -S . -B "$folder" "$@"
    cmake --build "$folder" --parallel "$jobs"
    ctest --test-dir "$folder" --output-on-failure --timeout 900
}

build_and_test build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    build_and_test build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCARTPATCH_SANITIZE=ON
build_and_test build/windows -DCMAKE_BUILD_TYPE=Release --toolchain cmake/i686-w64-mingw32.cmake

# The release: built twice to the same bytes, unpacked and run.
echo "=== release"
bash scripts/test-release.sh build/windows/tests/e2e/e2e_driver.exe
