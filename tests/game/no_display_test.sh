#!/bin/sh
# Runs the game with no X display: it must fail with a clear message on
# standard error, not hang or crash.
# Usage: tests/game/no_display_test.sh KANDREL_PROGRAM
set -u
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 1 "$@"
kandrel=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$kandrel" </dev/null >/dev/null 2>"$err"
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || [ "$status" -gt 128 ]; then
    echo "kandrel ended with status $status without a display; expected a plain failure" >&2
    cat "$err" >&2
    exit 1
fi
if ! grep -q '^kandrel: cannot open the window: ' "$err"; then
    echo "no clear message on standard error; it said:" >&2
    cat "$err" >&2
    exit 1
fi
echo "status $status: $(head -n 1 "$err")"
