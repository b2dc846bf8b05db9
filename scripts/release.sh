#!/usr/bin/env bash
# Builds a release of cartpatch from clean build folders and writes to dist/:
#   cartpatch-VERSION-win32.zip                 cartpatch.exe, cartpatch-cli.exe,
#                                                README.txt, LICENSE.txt
#   cartpatch-cli-VERSION-linux-x86_64.tar.gz   cartpatch-cli (needs nothing but
#                                                glibc), README, LICENSE
#   SHA256SUMS                                  for both archives
# The same commit gives the same bytes in any folder, at any time: the
# compilers map the folders out, the Windows linker writes no time stamp, and
# the archives take their one time from SOURCE_DATE_EPOCH, which defaults to
# the last commit's time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
        echo "release.sh: no git history here: set SOURCE_DATE_EPOCH to the release's time in seconds since 1970" >&2
        exit 1
    }
fi
if [ -n "$(git status --porcelain 2>/dev/null)" ]; then
    echo "Warning: this release holds changes that no commit has; nobody can rebuild it from the source." >&2
fi
export SOURCE_DATE_EPOCH

work=build/release
dist=dist
jobs=$(nproc 2>/dev/null || echo 2)
rm -rf "$work" "$dist"

# build_and_install FOLDER [cmake options...]: a Release build, installed
# under FOLDER/prefix.
build_and_install() {
    local folder=$1
    shift
    echo "=== ${folder}"
    cmake -S . -B "$folder/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@"
    cmake --build "$folder/build" --parallel "$jobs"
    cmake --install "$folder/build" --prefix "$folder/prefix" --strip
}

# The C++ and GCC run-time libraries go inside the program, so that it runs
# on any x86-64 Linux with glibc.
build_and_install "$work/linux" -DCMAKE_EXE_LINKER_FLAGS="-static-libstdc++ -static-libgcc"
build_and_install "$work/windows" --toolchain cmake/i686-w64-mingw32.cmake

version=$(cat "$work/linux/build/version.txt")
python3 scripts/pack_release.py "$version" "$SOURCE_DATE_EPOCH" "$work/windows/prefix" "$work/linux/prefix" "$dist"

echo "=== ${dist}"
ls -l "$dist"
cat "$dist/SHA256SUMS"
