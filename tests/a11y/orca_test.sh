#!/usr/bin/env bash
# Plays the desktop game by keys with a real screen reader listening, and
# checks what Orca said. First a game that already has the focus when Orca
# starts (accessibility is switched on only then): Orca hears its name and a
# disc, and SIGTERM ends it. Then a game started after Orca: the game's name
# when the window takes the focus, the arrows (a quick run says only where the
# cursor stopped; at the edge, that it stays), each red disc and the
# computer's reply (its column as the engine gives it), the result of a line
# that ends in a red win with its four, that result again with R, a new game,
# a take-back with Space and whose turn it is then, a second Space with
# nothing left to take back, and the board read out with B, whole, and Esc
# ends it. Last, a German player's game (LANGUAGE=de): red's disc and the
# reply in German, and a client of its own reads the board's locale over
# AT-SPI as "de" (after the English game's result, "en"). It prints the
# language that speech-dispatcher was given for the German words of the
# English game's result and for the German game's lines, and whether Orca
# changed its voice for them. Lines that come close together must come as
# one: two lines heard less than 50 ms apart fail (the game joins lines
# within 100 ms; the rest is left for Orca's own delays). Each game must have closed its
# screen-reader bridge before it ended, even when the close is slow.
# Usage: tests/a11y/orca_test.sh KANDREL ENGINE_REPLY BRIDGE_CLOSE
#   KANDREL       the game's program
#   ENGINE_REPLY  build/tests/web/engine_reply, the engine's reply to a position
#   BRIDGE_CLOSE  build/tests/a11y/bridge_close.so (BridgeClose.cpp), loaded
#                 into the game: it slows the bridge's close and notes its end
# Ends with 77 (skipped) when a program of the stack is not installed.
# It brings up a headless desktop of its own in a temporary folder
# (tests/a11y/lib/stack.sh): Xvfb on a display it picks, a D-Bus session bus,
# the accessibility bus (at-spi-bus-launcher), speech-dispatcher with its
# sound sent to ALSA's null device, and Orca with its debug log; every wait
# has a time-out that names its step. Started as root, it runs as a user made
# for the run, as Orca runs once per user. Leaves nothing behind: every
# process it started is ended, the folder and the user removed, on failure
# too (with KANDREL_KEEP_LOG=FILE, Orca's log is copied there first).
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 3 "$@"
kandrel=$1
engine_reply=$2
bridge_close=$(realpath "$3") # ld.so looks a bare name up in its own folders
. "$(dirname "$0")/lib/stack.sh"
own_user "$@"
need xdotool
fail_extra() {
    [ ! -s "$tmp/game.err" ] || { echo "--- the game's standard error:"; cat "$tmp/game.err"; }
}
start_stack

mark=0 # the spoken lines so far; each check looks only at what came after

# The game, with the bridge's close slowed and noted in $tmp/closed.$1, and
# the variables "${@:2}" (NAME=VALUE) in its environment.
start_game() {
    # The sanitizers' libraries would have to come first (BridgeClose.cpp).
    env LD_PRELOAD="$bridge_close${LD_PRELOAD:+:$LD_PRELOAD}" \
        KANDREL_BRIDGE_CLOSED="$tmp/closed.$1" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "${@:2}" \
        "$kandrel" </dev/null >/dev/null 2>"$tmp/game.err" &
    game=$!
    pids+=("$game")
    wait_for "game window" 20 find_window
}
window=
find_window() { window=$(xdotool search --onlyvisible --classname '^kandrel$' | head -n 1) && [ -n "$window" ]; }

# Waits up to 10 s for the game to end with status $2 after $1, then checks
# that it closed its bridge first and wrote nothing to standard error.
ended() {
    local how=$1 expected=$2 status=0
    for _ in $(seq 200); do kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$game" 2>/dev/null && fail "the game did not end on $how"
    wait "$game" || status=$?
    [ "$status" -eq "$expected" ] || fail "the game ended with status $status on $how"
    grep -qx closed "$tmp/closed.$how" 2>/dev/null ||
        fail "the game ended on $how before its screen-reader bridge had closed"
    [ ! -s "$tmp/game.err" ] || fail "the game wrote to standard error"
}

# Milliseconds since midnight of the time that starts spoken line $1.
said_at() {
    local time=${1%% *} # HH:MM:SS.micro
    local h=${time:0:2} m=${time:3:2} s=${time:6:2} us=${time:9:6}
    echo $(((10#$h * 3600 + 10#$m * 60 + 10#$s) * 1000 + 10#$us / 1000))
}
# The spoken line, counted from 1, that held the last text, and when it was said.
last_line=0
last_at=0
last_step=

# Waits until Orca has said a line holding the text $2 (a grep -F pattern),
# at or after the line that held the last one (lines said close together
# come as one); fails naming step $1, and when it is a line of its own that
# came less than 50 ms after the last one. Prints how long after the last key.
heard() {
    local step=$1 text=$2 found line at after
    local end=$((SECONDS + 10))
    until found=$(said | tail -n +$((mark + 1)) | grep -anF -- "$text" | head -n 1) &&
        [ -n "$found" ]; do
        [ $SECONDS -lt $end ] || fail "Orca did not say '$text' ($step) within 10 s"
        kill -0 "$game" 2>/dev/null || fail "the game ended ($step)"
        sleep 0.01
    done
    line=$((mark + ${found%%:*}))
    if [ "$line" -ne "$last_line" ]; then
        at=$(said_at "${found#*:}")
        after=$(((at - last_at + 86400000) % 86400000))
        [ "$last_line" -eq 0 ] || [ "$after" -ge 50 ] ||
            fail "Orca said '$text' ($step) in a line of its own $after ms after the line of $last_step"
        last_line=$line
        last_at=$at
        last_step=$step
    fi
    mark=$((line - 1))
    printf '%-28s %4d ms after its key\n' "$step" $((($(date +%s%N) - pressed) / 1000000))
}
key() {
    pressed=$(date +%s%N)
    xdotool key --delay 80 "$@"
}

# Checks that a reader's own client reads the board, after step $1, as
# holding the line with the text $3 (none: any) in the language $2 (its locale).
board_in() {
    local step=$1 language=$2 text=$3 read locale
    read=$(board_read 2>"$tmp/client.err") ||
        fail "the AT-SPI client could not read the board after $step: $(cat "$tmp/client.err")"
    locale=$(sed -n 1p <<<"$read")
    [ "$locale" = "$language" ] ||
        fail "the board's locale is '$locale' after $step, not '$language'"
    [ -z "$text" ] || sed -n 2p <<<"$read" | grep -qF -- "$text" ||
        fail "the board's description after $step is '$(sed -n 2p <<<"$read")'"
    printf '%-28s the board in "%s"\n' "$step" "$locale"
}

# The first game has the focus, and accessibility is off, when Orca starts.
start_game SIGTERM
xdotool windowfocus --sync "$window"
pressed=$(date +%s%N)
start_orca

heard "the game's name once Orca runs" "Kandrel frame"
key 4
heard "red in column 4" "Red in column 4, row 1."
kill -TERM "$game"
ended SIGTERM 143

# The second game starts while Orca runs. The spoken lines so far are taken
# before it starts: where the focus follows the pointer, the game may have
# the focus, and Orca say so, as soon as its window is up.
mark=$(said | wc -l)
start_game Esc
pressed=$(date +%s%N)
xdotool windowfocus --sync "$window"
heard "the game's name on focus" "Kandrel frame"

# Wherever the pointer left the cursor, a quick run of Left takes it to
# column 1 and says only that; one more Left says that it stays there. The
# run's keys come 30 ms apart, well within the game's tenth of a second; two
# that a slow frame takes as one step still leave enough to reach the edge.
# The keys of the run of Right come 50 ms apart: each in a frame of its own,
# and still a quick run, as long as a frame takes less than 50 ms.
lefts=(Left Left Left Left Left Left Left Left Left Left Left Left)
run_from=$(said | wc -l)
pressed=$(date +%s%N)
xdotool key --delay 30 "${lefts[@]}"
heard "a quick run of Left" "Column 1"
sleep 0.3
columns_said=$(said | tail -n +$((run_from + 1)) | grep -ac "Column [1-7]" || true)
[ "$columns_said" -eq 1 ] ||
    fail "a quick run of arrows gave $columns_said lines that name a column, not one"
key Left
heard "Left at the edge" "Column 1 is the left edge."
pressed=$(date +%s%N)
xdotool key --delay 50 Right Right Right
heard "a quick run of Right" "Column 4: empty."

# A line that red wins against the computer's own replies, each of them
# checked against the engine's. Its first disc goes where the arrows put
# the cursor, with Enter.
. "$(dirname "$0")/../lib/red-wins.sh"
for column in "${red_wins[@]}"; do
    if [ ${#moves[@]} -eq 0 ]; then key Return; else key $((column + 1)); fi
    heard "red in column $((column + 1))" "Red in column $((column + 1)), row $(row "$column")."
    moves+=("$column")
    [ ${#moves[@]} -lt $((2 * ${#red_wins[@]} - 1)) ] || break
    read -r reply _ < <("$engine_reply" "${moves[@]}")
    heard "the reply" "Blue in column $((reply + 1)), row $(row "$reply")."
    moves+=("$reply")
done
result="Rot gewinnt! Red wins: four in row 2, columns 1 to 4. Any column starts a new game."
heard "the result and its four" "$result"
board_in "the result" en "$result"
mark=$last_line # R says it again in a line of its own
key r
heard "the result again with R" "$result"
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
heard "a take-back with Space" "Red taken back from column 2. Your turn, with blue."
key space
heard "Space with nothing left" "Nothing to take back in column 2."
key b
# Blue's reply is the one disc left on the board; the reading ends with the
# side to move.
heard "the board read out with B" "$(one_blue_board "$reply")Your turn, with blue."
kill -0 "$game" 2>/dev/null || fail "the game ended during play"
key Escape
ended Esc 0

# A German player's game: the lines in German, and the board in German too.
mark=$(said | wc -l)
start_game German LANGUAGE=de
pressed=$(date +%s%N)
xdotool windowfocus --sync "$window"
heard "the game's name, in German" "Kandrel frame"
# Orca says the board's name right after the frame's, both lines its own.
said_since_mark() { said | tail -n +$((mark + 1)) | grep -aqF -- "$1"; }
wait_for "board's name in German" 10 said_since_mark "Kandrel-Brett, 7 Spalten mal 6 Reihen"
board_in "the German game's start" de ""
moves=()
key 4
heard "a German red disc" "Rot in Spalte 4, Reihe 1."
moves+=(3)
read -r reply _ < <("$engine_reply" "${moves[@]}")
heard "the reply, in German" "Blau in Spalte $((reply + 1)), Reihe $(row "$reply"). Du bist dran."
board_in "a German line" de "Rot in Spalte 4, Reihe 1."
key Escape
ended German 0

german=$(german_language)
english=$(language_of 'Red in column')
german_line=$(language_of 'Rot in Spalte')
echo "the English game's German words went to speech-dispatcher as: ${german:-no language set}"
echo "the English words around them as: ${english:-no language set}"
echo "the German game's lines as: ${german_line:-no language set}"
# Orca gives every line its own voice's language: a German game changed it
# only where the German lines went in another than the English ones.
if [ -n "$german_line" ] && [ "$german_line" != "$english" ]; then
    echo "Orca changed its voice for the German game"
else
    echo "Orca did not change its voice for the German game"
fi
echo "Orca said every line:"
said | sed 's/^/  /'
