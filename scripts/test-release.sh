#!/usr/bin/env bash
# The release checks: builds the release twice from the last commit, in two
# clones in different folders (the second with a space in its path and a
# stricter umask), and requires byte-identical archives; then checks the
# archives' contents and runs the unpacked programs.
#   scripts/test-release.sh [DRIVER]
# DRIVER is the end-to-end tests' e2e_driver.exe; by default the one in
# build/windows, built there when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

driver=${1:-build/windows/tests/e2e/e2e_driver.exe}
if [ ! -f "$driver" ]; then
    cmake -S . -B build/windows -DCMAKE_BUILD_TYPE=Release --toolchain cmake/i686-w64-mingw32.cmake
    cmake --build build/windows --parallel "$(nproc 2>/dev/null || echo 2)" --target e2e_driver
fi
driver=$(realpath "$driver")

work=$root/build/release-check
rm -rf "$work"
mkdir -p "$work"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "Note: the release is built from the last commit; uncommitted changes are not part of it."
fi
commit=$(git rev-parse HEAD)
first=$work/first
second="$work/second clone"
for clone in "$first" "$second"; do
    git clone -q --no-checkout "$root" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
done

echo "=== release in ${first}"
(cd "$first" && bash scripts/release.sh)
echo "=== release in ${second}"
(umask 077 && cd "$second" && bash scripts/release.sh)

echo "=== the two releases"
status=0
for name in SHA256SUMS $(cut -d' ' -f3 "$first/dist/SHA256SUMS"); do
    cmp "$first/dist/$name" "$second/dist/$name" || status=1
done
[ "$status" -eq 0 ] || { echo "FAIL: the two releases differ"; exit 1; }
(cd "$first/dist" && sha256sum -c SHA256SUMS)

python3 tests/release/check_release.py --dist "$first/dist" --version "$(cat "$first/build/release/linux/build/version.txt")" \
    --driver "$driver" --work "$work/run"
