#!/usr/bin/env bash
# Builds cartpatch.exe (the 32-bit Windows program, in build/windows) and
# opens its window: directly on Windows, under Wine on the current X display
# everywhere else.
set -euo pipefail
cd "$(dirname "$0")/.."

build_folder=build/windows

on_windows() {
    case "$(uname -s)" in
        MINGW* | MSYS* | CYGWIN*) return 0 ;;
        *) return 1 ;;
    esac
}

no_display() {
    echo "run.sh: $1" >&2
    echo "cartpatch's window needs an X display to open on. Either:" >&2
    echo "  - run it from a desktop session (DISPLAY set, e.g. DISPLAY=:0), or" >&2
    echo "  - run it on a virtual display: xvfb-run bash scripts/run.sh" >&2
    echo "    (or start one yourself: Xvfb :99 & DISPLAY=:99 bash scripts/run.sh)" >&2
    exit 2
}

display_reachable() {
    if command -v xdpyinfo >/dev/null 2>&1; then
        xdpyinfo >/dev/null 2>&1
        return
    fi
    # Without the X tools yet, a local display must at least have its socket.
    if [[ $DISPLAY =~ ^:([0-9]+) ]]; then
        [ -S "/tmp/.X11-unix/X${BASH_REMATCH[1]}" ]
        return
    fi
    return 0
}

if on_windows; then
    cmake -S . -B "$build_folder"
    cmake --build "$build_folder" --config Release --target cartpatch
    program=$(find "$build_folder/ui" -name cartpatch.exe -print -quit)
    exec "$program"
fi

# Checked before the build, so that a missing display costs no waiting.
[ -n "${DISPLAY:-}" ] || no_display "no X display: DISPLAY is not set."
display_reachable || no_display "no X display: cannot reach the X server at DISPLAY=$DISPLAY."

bash scripts/install-deps.sh
cmake -S . -B "$build_folder" -DCMAKE_BUILD_TYPE=Release --toolchain cmake/i686-w64-mingw32.cmake
cmake --build "$build_folder" --parallel "$(nproc 2>/dev/null || echo 2)" --target cartpatch

# Keeps Wine's first start in a new prefix from offering to download extras.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$build_folder/ui/cartpatch.exe"
