# shellcheck shell=bash
# The game under Wine on an X server of its own, with a screen reader's client
# beside it: what tests/windows/screen-reader.sh and tests/windows/wine10.sh
# share. Sourced after `set -euo pipefail`, with $tmp a folder of the test's
# own, $wine the Wine to run and a function `fail` that reports and exits:
#   wine_session_start        ends the prefix's server (see scripts/windows.sh),
#                             starts Xvfb, sets DISPLAY; ends it all at exit
#   wine_session_game EXE [NAME=VALUE...]  starts the game (standard error in
#                             $tmp/game.err), with the variables named in its
#                             environment, and waits for its window: sets $game
#                             and $window
#   wine_session_client OUT COMMAND...  starts COMMAND under Wine, its output
#                             in OUT, and waits until it prints "listening"
# WINEDEBUG, as the caller sets it, goes to the game and the clients alike.

pids=()
wine_session_stop() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
    wineserver -w
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}

wine_session_start() {
    wineserver -k 2>/dev/null || true
    wineserver -w
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q . "$tmp/display" && break
        sleep 0.1
    done
    grep -q . "$tmp/display" || fail "no X server within 10 s"
    export DISPLAY=:$(cat "$tmp/display")
}

# The game first: the first program of the server brings up Wine's desktop on
# this display.
wine_session_game() {
    env "${@:2}" "$wine" "$1" </dev/null >/dev/null 2>"$tmp/game.err" &
    game=$!
    pids+=("$game")
    window=
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --name '^Kandrel$' 2>/dev/null | head -n 1) || true
        [ -z "$window" ] || return 0
        kill -0 "$game" 2>/dev/null || fail "the game ended before its window appeared"
        sleep 0.1
    done
    fail "no window \"Kandrel\" within 20 s"
}

wine_session_client() {
    local out=$1
    shift
    "$wine" "$@" </dev/null >"$out" 2>"$out.err" &
    pids+=($!)
    for _ in $(seq 200); do
        grep -q '^listening' "$out" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "the client did not start listening within 20 s: $(cat "$out.err")"
}
