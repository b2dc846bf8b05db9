#!/usr/bin/env bash
# The set-up command must say plainly that there is no display, and stop,
# instead of building for minutes and then failing inside Wine.
#   test_run_without_display.sh path/to/run.sh
set -uo pipefail
run_script=$1
failures=0

free_display() {
    local number=900
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    echo ":$number"
}

check() {
    local name=$1 expected=$2
    shift 2
    local output status
    output=$(timeout 30 "$@" 2>&1 </dev/null)
    status=$?
    if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && grep -qF "$expected" <<<"$output" &&
        grep -qF "xvfb-run bash scripts/run.sh" <<<"$output"; then
        echo "ok   $name"
    else
        echo "FAIL $name (exit $status): $output"
        failures=$((failures + 1))
    fi
}

check "DISPLAY not set" "DISPLAY is not set" env -u DISPLAY bash "$run_script"
check "DISPLAY empty" "DISPLAY is not set" env DISPLAY= bash "$run_script"
unreachable=$(free_display)
check "DISPLAY unreachable" "cannot reach the X server at DISPLAY=$unreachable" \
    env DISPLAY="$unreachable" bash "$run_script"

echo "$((3 - failures)) of 3 passed"
[ "$failures" -eq 0 ]
