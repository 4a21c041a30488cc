#!/usr/bin/env bash
# Plays the Windows game by keys under Wine while a screen reader's client of
# our own listens from another process (MSAA, as NVDA and JAWS do: WinEvents,
# then AccessibleObjectFromEvent and get_accName), and checks each line read:
# the arrows (a quick run says only where the cursor stopped; at the edge,
# that it stays), each red disc and the computer's reply (its column as the
# engine gives it), the result of a line that ends in a red win with its
# four, that result again with R, a new game, a take-back with Space and whose
# turn it is then, a second Space with nothing left to take back, and the
# board read out with B, whole to its last word. Then, through
# the flat UI Automation API, the window's Name is the latest line and its
# LiveSetting is not Off. Last, B pressed twice quickly is read as one line
# with the board twice, whole to its last word; every line was read exactly
# once; and every event came from the thread that owns the game's window.
# Then a German player's game (LANG=de_DE.UTF-8, the locale made for the
# test): Wine's display language is German, 0x0407, red's disc and the reply
# are read in German, and the Culture is 0x0407. Prints the display language
# that Wine gives without the locale made, too.
# Usage: WINEPREFIX=... tests/windows/screen-reader.sh KANDREL_EXE READER_CLIENT ENGINE_REPLY
#   KANDREL_EXE    the game, kandrel.exe
#   READER_CLIENT  reader_client.exe (tests/windows/ReaderClient.cpp)
#   ENGINE_REPLY   build/tests/web/engine_reply, the engine's reply to a position
# Prints how long each line took from its key to the client (with
# KANDREL_KEEP=FILE, the lines read are copied there; KANDREL_WINE names the
# Wine to run, `wine` by default). The prefix's Wine
# server is ended before (see scripts/windows.sh) and after; its own Xvfb.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 3 "$@"
exe=$1
client=$2
engine_reply=$3
wine=${KANDREL_WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all}
tmp=$(mktemp -d)
. "$(dirname "$0")/lib/wine-session.sh"
stop() {
    wine_session_stop
    [ -z "${KANDREL_KEEP:-}" ] || cp "$tmp/client.out" "$KANDREL_KEEP"
    rm -rf "$tmp"
}
trap stop EXIT

# The output of the client that listens to the game now.
listened=$tmp/client.out
fail() {
    echo "FAIL: $*" >&2
    echo "--- what the client read:" >&2
    cat "$listened" >&2 || true
    [ ! -s "$listened.err" ] || { echo "--- the client's errors:" >&2; cat "$listened.err" >&2; }
    exit 1
}

wine_session_start
started=$(date +%s%N)
wine_session_game "$exe"
echo "the game's window          $((($(date +%s%N) - started) / 1000000)) ms after its start"
wine_session_client "$tmp/client.out" "$client" listen Kandrel
xdotool windowfocus --sync "$window"

read_lines() { sed -n 's/^line: //p' "$listened"; }
mark=0
pressed=0
# The number of the line that the last step found in; 0 before the first.
last_read=0
# Each line is read once and each is one that a step expects: a step's text is
# in the line where the step before found its own (lines said close together
# come as one), or in the line right after. Any other line between them is one
# read twice, or one that no step expects. $2 is the number of the line found.
read_once() {
    local step=$1 at=$2
    [ "$at" -eq "$last_read" ] || [ "$at" -eq $((last_read + 1)) ] ||
        fail "the client read $((at - last_read - 1)) line(s) that no step expects before" \
            "'$step', the first: '$(read_lines | sed -n "$((last_read + 1))p")'"
    last_read=$at
}
# Waits until the client has read a line holding the text $2 (a grep -F
# pattern), at or after the line that held the last one (lines said close
# together come as one); fails naming step $1. Prints how long after the key.
heard() {
    local step=$1 text=$2 found
    local end=$((SECONDS + 10))
    until found=$(read_lines | tail -n +$((mark + 1)) | grep -nF -- "$text" | head -n 1) &&
        [ -n "$found" ]; do
        [ $SECONDS -lt $end ] || fail "the client did not read '$text' ($step) within 10 s"
        kill -0 "$game" 2>/dev/null || fail "the game ended ($step)"
        sleep 0.01
    done
    read_once "$step" $((mark + ${found%%:*}))
    mark=$((mark + ${found%%:*} - 1))
    printf '%-28s %4d ms after its key\n' "$step" $((($(date +%s%N) - pressed) / 1000000))
}
key() {
    pressed=$(date +%s%N)
    xdotool key --window "$window" --delay 80 "$@"
}

# Wherever the pointer left the cursor, a quick run of Left takes it to
# column 1 and says only that; one more Left says that it stays there. The
# run's keys come 30 ms apart, well within the game's tenth of a second; two
# that a slow frame takes as one step still leave enough to reach the edge.
# The keys of the run of Right come 50 ms apart: each in a frame of its own,
# and still a quick run, as long as a frame takes less than 50 ms.
lefts=(Left Left Left Left Left Left Left Left Left Left Left Left)
run_from=$(read_lines | wc -l)
pressed=$(date +%s%N)
xdotool key --window "$window" --delay 30 "${lefts[@]}"
heard "a quick run of Left" "Column 1"
sleep 0.3
columns_said=$(read_lines | tail -n +$((run_from + 1)) | grep -c "Column [1-7]" || true)
[ "$columns_said" -eq 1 ] ||
    fail "a quick run of arrows gave $columns_said lines that name a column, not one"
key Left
heard "Left at the edge" "Column 1 is the left edge."
pressed=$(date +%s%N)
xdotool key --window "$window" --delay 50 Right Right Right
heard "a quick run of Right" "Column 4: empty."

# A line that red wins against the computer's own replies, each of them
# checked against the engine's. Its first disc goes where the arrows put
# the cursor, with Enter.
. "$(dirname "$0")/../lib/red-wins.sh"
# A reply that the engine finds within 20 ms comes within 0.1 s of red's disc,
# and the two are read as one line.
for column in "${red_wins[@]}"; do
    if [ ${#moves[@]} -eq 0 ]; then key Return; else key $((column + 1)); fi
    red="Red in column $((column + 1)), row $(row "$column")."
    heard "red in column $((column + 1))" "$red"
    moves+=("$column")
    [ ${#moves[@]} -lt $((2 * ${#red_wins[@]} - 1)) ] || break
    read -r reply ms < <("$engine_reply" "${moves[@]}")
    blue="Blue in column $((reply + 1)), row $(row "$reply"). Your turn."
    if [ "${ms%.*}" -lt 20 ]; then
        heard "the reply, with red's disc" "$red $blue"
    else
        heard "the reply" "$blue"
    fi
    moves+=("$reply")
done
result="Rot gewinnt! Red wins: four in row 2, columns 1 to 4. Any column starts a new game."
heard "the result, with red's disc" "$red $result"
mark=$((mark + 1)) # R says it again in a line of its own
key r
heard "the result again with R" "$red $result"
key 1
heard "a new game" "New game. Your turn."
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
# The whole board, to its last word: blue's reply stands alone, and after
# the take-back the player plays blue.
board="$(one_blue_board "$reply")Your turn, with blue."
heard "the board read out with B" "$board"
latest=$(read_lines | tail -n 1)
[ "$latest" = "$board" ] || fail "the last line read is '$latest', not the board alone"

# UI Automation's view of the window, in $tmp/uia.
read_uia() {
    "$wine" "$client" uia Kandrel </dev/null >"$tmp/uia.out" 2>>"$listened.err" ||
        fail "the client could not read the window through UI Automation"
    tr -d '\r' <"$tmp/uia.out" >"$tmp/uia"
}
# Now that the board was the last line.
read_uia
grep -qxF "name: $board" "$tmp/uia" ||
    fail "UI Automation's Name is not the latest line: $(cat "$tmp/uia")"
grep -qx 'live: [12]' "$tmp/uia" ||
    fail "UI Automation's LiveSetting is not Polite or Assertive: $(cat "$tmp/uia")"
grep -qx 'culture: 0x0409' "$tmp/uia" ||
    fail "UI Automation's Culture is not English, United States (0x0409): $(cat "$tmp/uia")"
echo "UI Automation: the Name is the latest line," \
    "LiveSetting $(sed -n 's/^live: //p' "$tmp/uia")," \
    "Culture $(sed -n 's/^culture: //p' "$tmp/uia")"

# Two lines said within the join time are read as one, and a long one whole:
# B twice quickly reads the board twice, to its last word.
board_twice_quickly() {
    pressed=$(date +%s%N)
    xdotool key --window "$window" --delay 20 b b
    heard "the board twice, B pressed twice quickly" "$board $board"
    latest=$(read_lines | tail -n 1)
    [ "$latest" = "$board $board" ] ||
        fail "B pressed twice quickly was read as '$latest', not the board twice, whole"
}
# After the last step, no line comes that no step expects (one read twice
# comes at once). Waits past the join time first.
each_line_read_once() {
    sleep 0.3
    local count
    count=$(read_lines | wc -l)
    [ "$count" -eq "$last_read" ] ||
        fail "the client read $count lines where the steps expect $last_read"
    echo "each of the $count lines read once"
}
raised_on_the_window_thread() {
    local other
    other=$(grep -m 1 '^thread:' "$listened") || true
    [ -z "$other" ] || fail "an event came from a thread other than the game window's (${other})"
    echo "every event raised on the game window's thread"
}

# The display language that Wine gives a program started with the German
# locale $1 in the environment (LOCPATH=$2 where it was made).
display_language() {
    LANG=$1 LC_ALL= LC_MESSAGES= LANGUAGE= LOCPATH=$2 "$wine" "$client" ui-language </dev/null |
        tr -d '\r' | sed -n 's/^ui-language: //p'
}
# A German player's game. Wine takes the display language from the locale of
# its process, and a locale that is not made is C: the test makes its own.
german_game() {
    local locales=$tmp/locales status=0
    mkdir -p "$locales"
    localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" 2>"$tmp/localedef.err" ||
        fail "localedef could not make de_DE.UTF-8: $(cat "$tmp/localedef.err")"
    local without with
    without=$(display_language de_DE.UTF-8 /nonexistent)
    with=$(display_language de_DE.UTF-8 "$locales")
    echo "LANG=de_DE.UTF-8: Wine's display language $with;" \
        "$without where no such locale is made"
    [ "$with" = 0x0407 ] || fail "Wine's display language for LANG=de_DE.UTF-8 is $with, not 0x0407"
    # Through the focus: the window may be gone before the key's release.
    xdotool key Escape
    for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    wait "$game" || status=$?
    [ "$status" -eq 0 ] || fail "the English game ended with status $status at Esc"
    wine_session_game "$exe" LANG=de_DE.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= LOCPATH="$locales"
    listened=$tmp/german.out
    mark=0
    last_read=0
    wine_session_client "$listened" "$client" listen Kandrel
    xdotool windowfocus --sync "$window"
    moves=()
    key 4
    heard "a German red disc" "Rot in Spalte 4, Reihe 1."
    moves+=(3)
    read -r reply _ < <("$engine_reply" "${moves[@]}")
    local blue="Blau in Spalte $((reply + 1)), Reihe $(row "$reply"). Du bist dran."
    heard "the reply in German" "$blue"
    read_uia
    grep -qF "$blue" "$tmp/uia" ||
        fail "UI Automation's Name is not the German line: $(cat "$tmp/uia")"
    grep -qx 'culture: 0x0407' "$tmp/uia" ||
        fail "UI Automation's Culture is not German, Germany (0x0407): $(cat "$tmp/uia")"
    echo "UI Automation: the German line, Culture 0x0407"
}
board_twice_quickly
each_line_read_once
raised_on_the_window_thread
german_game
