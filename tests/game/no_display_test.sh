#!/bin/sh
# Runs the game with no X display: it must fail with a clear message on
# standard error, not hang or crash; in English, and in German where the
# environment asks for German (LANGUAGE, or a LANG whose locale this system
# may not have generated), from the build tree's own catalogue.
# Usage: tests/game/no_display_test.sh KANDREL_PROGRAM
set -u
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 1 "$@"
kandrel=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT
failed=0

# Runs the game with the language variables "$2" and no others, and expects
# the first line on standard error to start with "$1".
expect() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG $2 \
        timeout 20 "$kandrel" </dev/null >/dev/null 2>"$err"
    status=$?
    if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || [ "$status" -gt 128 ]; then
        echo "[$2] kandrel ended with status $status without a display; expected a failure" >&2
        cat "$err" >&2
        failed=1
    elif ! head -n 1 "$err" | grep -q "^$1"; then
        echo "[$2] no clear message on standard error, expected \"$1...\"; it said:" >&2
        cat "$err" >&2
        failed=1
    else
        echo "[$2] status $status: $(head -n 1 "$err")"
    fi
}

english='kandrel: cannot open the window: no display'
german='kandrel: Das Fenster lässt sich nicht öffnen: kein Bildschirm'
expect "$english" "LANG=C"
expect "$english" "LANG=C.UTF-8"
expect "$german" "LANGUAGE=de LANG=C.UTF-8"
expect "$german" "LANG=de_DE.UTF-8"
exit $failed
