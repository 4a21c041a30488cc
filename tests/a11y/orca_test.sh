#!/usr/bin/env bash
# Plays the desktop game by keys with a real screen reader listening, and
# checks what Orca said: the game's name when the window takes the focus,
# each red disc and the computer's reply (its column as the engine gives it),
# the result of a line that ends in a red win, a new game, a take-back with
# Space, and the board read out with B.
# Usage: tests/a11y/orca_test.sh KANDREL ENGINE_REPLY
#   KANDREL       the game's program
#   ENGINE_REPLY  build/tests/web/engine_reply, the engine's reply to a position
# Ends with 77 (skipped) when a program of the stack is not installed.
# It brings up a headless desktop of its own in a temporary folder: Xvfb on a
# display it picks, a D-Bus session bus, the accessibility bus
# (at-spi-bus-launcher), speech-dispatcher with its sound sent to ALSA's null
# device, and Orca with its debug log; every wait has a time-out that names
# its step. Leaves nothing behind: every process it started is ended and the
# folder removed, on failure too (with KANDREL_KEEP_LOG=FILE, Orca's log is
# copied there first). Orca runs once per user: run no other Orca meanwhile.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 2 "$@"
kandrel=$1
engine_reply=$2
for program in Xvfb dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher speech-dispatcher \
    orca xdotool; do
    command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
done

tmp=$(mktemp -d)
pids=()
cleanup() {
    local i
    [ -z "${KANDREL_KEEP_LOG:-}" ] || cp "$tmp/orca.log" "$KANDREL_KEEP_LOG" 2>/dev/null || true
    # The newest first: the game before Orca, Orca before its buses.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$tmp/orca.log" ]; then
        echo "--- what Orca said:" >&2
        grep -a 'SPEECH OUTPUT' "$tmp/orca.log" >&2 || true
    fi
    [ ! -s "$tmp/game.err" ] || { echo "--- the game's standard error:" >&2; cat "$tmp/game.err" >&2; }
    exit 1
}

# Waits up to $2 seconds for the command "${@:3}" to succeed, else fails naming step $1.
wait_for() {
    local step=$1 seconds=$2
    shift 2
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || fail "no $step within $seconds s"
        sleep 0.05
    done
}

# A private home: Orca's settings, speech-dispatcher's socket and
# configuration, and D-Bus's files all stay in the folder.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
export XDG_RUNTIME_DIR=$tmp/run XDG_CACHE_HOME=$tmp/home/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Settings in memory: none of the machine's, and none written.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=0
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -noreset -nolisten tcp -screen 0 1024x768x24 >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 -u "$displayfd" number || fail "no X server within 10 s"
exec {displayfd}<&-
export DISPLAY=:$number

read -r address bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 |
    paste -s -d ' ')
pids+=("$bus_pid")
export DBUS_SESSION_BUS_ADDRESS=$address

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$tmp/launcher.log" 2>&1 &
pids+=($!)
wait_for "accessibility bus" 10 dbus-send --session --print-reply --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress

# The stock set-up finds no sound card and stops answering after a few lines.
speechd=$XDG_CONFIG_HOME/speech-dispatcher
mkdir -p "$speechd"
cp -r /etc/speech-dispatcher/modules "$speechd/"
cat >"$speechd/speechd.conf" <<END
LogLevel 1
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
END
speech-dispatcher --run-single --config-dir "$speechd" --timeout 0 \
    --log-dir "$tmp" >"$tmp/speechd.log" 2>&1 &
pids+=($!)
wait_for "speech-dispatcher socket" 10 test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock"

# Orca writes its debug file through a Python file of 8 KiB buffers and never
# flushes it: stdbuf and python -u leave such a file alone. A sitecustomize
# of the test's own opens that one file line-buffered, so each line is there
# as soon as Orca has said it.
mkdir -p "$tmp/python"
cat >"$tmp/python/sitecustomize.py" <<'END'
import builtins, os
_open = builtins.open
def _line_buffered(file, mode='r', *args, **kwargs):
    if file == os.environ.get('KANDREL_ORCA_LOG') and 'w' in mode:
        return _open(file, mode, 1)
    return _open(file, mode, *args, **kwargs)
builtins.open = _line_buffered
END
KANDREL_ORCA_LOG=$tmp/orca.log PYTHONPATH=$tmp/python \
    orca --debug-file "$tmp/orca.log" >"$tmp/orca.out" 2>&1 &
pids+=($!)
said() { grep -a 'SPEECH OUTPUT' "$tmp/orca.log" 2>/dev/null || true; }
wait_for "\"Screen reader on.\" from Orca" 30 grep -aq "SPEECH OUTPUT: 'Screen reader on.'" \
    "$tmp/orca.log"

# The spoken lines so far; each check looks only at what came after. Taken
# before the game starts: where the focus follows the pointer, the game may
# have the focus, and Orca say so, as soon as its window is up.
mark=$(said | wc -l)
"$kandrel" </dev/null >/dev/null 2>"$tmp/game.err" &
game=$!
pids+=("$game")
window=
find_window() { window=$(xdotool search --onlyvisible --classname '^kandrel$' | head -n 1) && [ -n "$window" ]; }
wait_for "game window" 20 find_window
pressed=$(date +%s%N)
xdotool windowfocus --sync "$window"

# Waits until Orca has said a line holding the text $2 (a grep -F pattern),
# at or after the line that held the last one (lines said close together
# come as one); fails naming step $1. Prints how long after the last key.
heard() {
    local step=$1 text=$2 found
    local end=$((SECONDS + 10))
    until found=$(said | tail -n +$((mark + 1)) | grep -anF -- "$text" | head -n 1) &&
        [ -n "$found" ]; do
        [ $SECONDS -lt $end ] || fail "Orca did not say '$text' ($step) within 10 s"
        kill -0 "$game" 2>/dev/null || fail "the game ended ($step)"
        sleep 0.01
    done
    mark=$((mark + ${found%%:*} - 1))
    printf '%-28s %4d ms after its key\n' "$step" $((($(date +%s%N) - pressed) / 1000000))
}
key() {
    pressed=$(date +%s%N)
    xdotool key --delay 80 "$@"
}

heard "the game's name on focus" "Kandrel frame"
# A line that red wins against the computer's own replies, each of them
# checked against the engine's.
red_wins=(3 3 3 0 1 0 2 2)
moves=()
# The row, counted from 1, that a disc dropped into column $1 now takes.
row() {
    local m n=1
    for m in "${moves[@]}"; do [ "$m" -ne "$1" ] || n=$((n + 1)); done
    echo "$n"
}
for column in "${red_wins[@]}"; do
    key $((column + 1))
    heard "red in column $((column + 1))" "Red in column $((column + 1)), row $(row "$column")."
    moves+=("$column")
    [ ${#moves[@]} -lt $((2 * ${#red_wins[@]} - 1)) ] || break
    read -r reply _ < <("$engine_reply" "${moves[@]}")
    heard "the reply" "Blue in column $((reply + 1)), row $(row "$reply")."
    moves+=("$reply")
done
heard "the result" "Rot gewinnt!"
key 1
heard "a new game" "New game."
moves=()
key 2
heard "red in a new game" "Red in column 2, row 1."
moves+=(1)
read -r reply _ < <("$engine_reply" "${moves[@]}")
heard "the reply in a new game" "Blue in column $((reply + 1)), row $(row "$reply")."
key space
# Space takes back the top disc of the column played last: red's own.
heard "a take-back with Space" "Red taken back from column 2."
key b
heard "the board read out with B" "Column 1: empty."
kill -0 "$game" 2>/dev/null || fail "the game ended during play"
key Escape
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
kill -0 "$game" 2>/dev/null && fail "the game did not end on Esc"
status=0
wait "$game" || status=$?
[ "$status" -eq 0 ] || fail "the game ended with status $status"
[ ! -s "$tmp/game.err" ] || fail "the game wrote to standard error"
echo "Orca said every line:"
said | sed 's/^/  /'
