#!/usr/bin/env bash
# Plays the page by real keys in a real browser with Orca listening, in its
# default settings, and checks what Orca said, as tests/a11y/orca_test.sh
# does for the desktop game. The board has the focus when the page loads,
# Orca names it and goes into focus mode by itself; then, by X keys
# (xdotool), each red disc and the computer's reply (its column as the engine
# gives it), red's disc before the reply; the result of a line that ends in a
# red win; a new game; a take-back with Space; the latest line said again
# with R; the board read out with B; Esc, and
# "Play again" pressed with Enter, after which the board has the focus again
# and takes a digit. With LANGUAGE de the browser asks for German, and the
# page, the game and so Orca say all of that in German. It tells the
# language in which the result's German words went to speech-dispatcher.
# Usage: tests/a11y/orca_page_test.sh BROWSER SITE ENGINE_REPLY [LANGUAGE]
#   BROWSER       firefox-esr or chromium
#   SITE          the built page (build-web/, scripts/web.sh)
#   ENGINE_REPLY  build/tests/web/engine_reply, the engine's reply to a position
#   LANGUAGE      en (the default) or de: the language the browser asks for
# Ends with 77 (skipped) when a program of the stack or the browser is not
# installed. The headless desktop, its user and what it leaves behind are
# tests/a11y/lib/stack.sh's: nothing, on failure too (KANDREL_KEEP_LOG=FILE
# keeps Orca's log and speech-dispatcher's).
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 3 "$@"
browser=$1
site=$(realpath "$2")
engine_reply=$(realpath "$3")
language=${4:-en}
here=$(cd "$(dirname "$0")" && pwd)
case $browser in
firefox-esr | chromium) ;;
*)
    echo "orca_page_test: BROWSER is firefox-esr or chromium, not '$browser'" >&2
    exit 2
    ;;
esac

# What the page and the game say, in the browser's language (po/de.po has
# the German): the lines as printf formats, filled in as the game goes.
declare -A words
case $language in
en)
    words=([board]="Kandrel, 7 columns by 6 rows" [red]="Red in column %d, row %d."
        [blue]="Blue in column %d, row %d." [result]="Rot gewinnt! Red wins: four in row 2, \
columns 1 to 4. Any column starts a new game." [new]="New game."
        [taken]="Red taken back from column 2. Your turn, with blue."
        [column]="Column %d: %s. " [empty]=empty [blue_disc]=blue [turn]="Your turn, with blue."
        [again]="Play again" [ended]="The game has ended." [accept]="en-US, en")
    ;;
de)
    words=([board]="Kandrel, 7 Spalten mal 6 Reihen" [red]="Rot in Spalte %d, Reihe %d."
        [blue]="Blau in Spalte %d, Reihe %d." [result]="Rot gewinnt! Gewonnen mit vier in \
Reihe 2, Spalten 1 bis 4. Jede Spalte beginnt ein neues Spiel." [new]="Neues Spiel."
        [taken]="Rot aus Spalte 2 zurückgenommen. Du bist dran und spielst Blau."
        [column]="Spalte %d: %s. " [empty]=leer [blue_disc]=blau [turn]="Du bist dran und spielst Blau."
        [again]="Noch einmal spielen" [ended]="Das Spiel ist beendet." [accept]="de-DE, de")
    ;;
*)
    echo "orca_page_test: LANGUAGE is en or de, not '$language'" >&2
    exit 2
    ;;
esac
. "$here/lib/stack.sh"
own_user "$@"
need xdotool node "$browser"
start_stack
start_orca

node "$here/../../web/serve.mjs" "$site" 0 >"$tmp/serve.out" 2>&1 &
pids+=($!)
wait_for "page server" 10 grep -q 'http://' "$tmp/serve.out"
address=$(grep -o 'http://[^ ]*' "$tmp/serve.out" | head -n 1)

# Each browser in a profile of its own in $tmp, with its own screen-reader
# switch, the languages it asks pages for and no first-run pages; the window
# is the only one on the display.
if [ "$browser" = firefox-esr ]; then
    mkdir -p "$tmp/profile"
    cat >"$tmp/profile/user.js" <<END
user_pref("intl.accept_languages", "${words[accept]}");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
END
    GNOME_ACCESSIBILITY=1 firefox-esr --no-remote --profile "$tmp/profile" "$address" \
        >"$tmp/browser.log" 2>&1 &
else
    mkdir -p "$tmp/profile/Default"
    echo "{\"intl\": {\"accept_languages\": \"${words[accept]// /}\"}}" \
        >"$tmp/profile/Default/Preferences"
    chromium --user-data-dir="$tmp/profile" --no-first-run --no-default-browser-check \
        --force-renderer-accessibility --disable-gpu --no-sandbox --password-store=basic \
        --disable-features=Translate \
        "$address" >"$tmp/browser.log" 2>&1 &
fi
browser_pid=$!
pids+=("$browser_pid")
# Chromium ends on SIGTERM by a trap of its own, which bash would report as a
# crash of its job: the browser is no job of the shell's.
disown "$browser_pid"

mark=0        # the spoken lines before the one that holds the last text heard
last_line=0   # the spoken line, counted from 1, that held the last text heard
last_end=0    # where in it that text ended: the next one must come after it
pressed=$(date +%s%N)
key() {
    pressed=$(date +%s%N)
    xdotool key --delay 80 "$@"
}

# Waits until Orca has said the text $2 (a plain string) after the last text
# heard, in the same line or a later one; fails naming step $1. Prints how
# long after the last key.
heard() {
    local step=$1 text=$2 end=$((SECONDS + 10)) n line start rest before
    while :; do
        n=$mark
        while IFS= read -r line; do
            n=$((n + 1))
            start=0
            [ "$n" -ne "$last_line" ] || start=$last_end
            rest=${line:start}
            case $rest in
            *"$text"*)
                before=${rest%%"$text"*}
                last_line=$n
                last_end=$((start + ${#before} + ${#text}))
                mark=$((n - 1))
                printf '%-34s %5d ms after its key\n' "$step" \
                    $((($(date +%s%N) - pressed) / 1000000))
                return 0
                ;;
            esac
        done < <(said | tail -n +$((mark + 1)))
        [ $SECONDS -lt $end ] ||
            fail "Orca did not say '$text' ($step) after what it said before within 10 s"
        kill -0 "$browser_pid" 2>/dev/null || fail "the browser ended ($step)"
        sleep 0.05
    done
}

# The page loads with the board focused: Orca names it and hands it the keys.
# Its role is "board", and at times "tool bar" (Firefox ESR 153 with Orca 48,
# when the focus comes before the role's description is there).
heard "the board on load" "${words[board]}"
heard "focus mode on load" "Focus mode"
# The program starts a moment after the page is there, and a key before its
# first frame is not yet the game's (Orca can name the board 20 ms after a
# reload): a player who listens to the board's description waits far longer.
settle() { sleep 1; }
settle

# A line that red wins against the computer's own replies, each checked
# against the engine's.
. "$here/../lib/red-wins.sh"
# Red's disc in column $1 (from 0) and the computer's reply, in that order;
# with $2 = last, red's disc ends the game.
play() {
    local column=$1 reply
    key $((column + 1))
    # shellcheck disable=SC2059 # the formats are the game's lines
    heard "red in column $((column + 1))" "$(printf "${words[red]}" $((column + 1)) \
        "$(row "$column")")"
    moves+=("$column")
    [ "${2:-}" != last ] || return 0
    read -r reply _ < <("$engine_reply" "${moves[@]}")
    # shellcheck disable=SC2059
    heard "the reply" "$(printf "${words[blue]}" $((reply + 1)) "$(row "$reply")")"
    moves+=("$reply")
}
for column in "${red_wins[@]:0:${#red_wins[@]}-1}"; do play "$column"; done
play "${red_wins[-1]}" last
heard "the result and its four" "${words[result]}"
key 1
heard "a new game" "${words[new]}"
moves=()
play 1
key space
# Space takes back the top disc of the column played last: red's own.
heard "a take-back with Space" "${words[taken]}"
# R says the latest line again: Orca hands it to the page.
key r
heard "the latest line again with R" "${words[taken]}"
key b
reading=$(one_blue_board "${moves[1]}" "${words[column]}" "${words[empty]}" \
    "${words[blue_disc]}")
heard "the board read out with B" "${reading}${words[turn]}"

# Esc ends the game; Enter presses the focused "Play again"; the page loads
# anew with the board focused, and a digit is the game's again.
ended_at=$(said | wc -l) # before the key: Orca may speak before xdotool returns
key Escape
heard "the button" "${words[again]}"
# The box's words, as an alert or as the button's description, before or
# after the button (Chromium says the button first).
# (grep -q would end the pipe early, and pipefail take that for a failure.)
said_since() { said | tail -n +$(($1 + 1)) | grep -F -- "$2" >/dev/null; }
wait_for "\"${words[ended]}\" from Orca" 10 said_since "$ended_at" "${words[ended]}"
key Return
heard "the board after \"${words[again]}\"" "${words[board]}"
settle
moves=()
key 4
# shellcheck disable=SC2059
heard "red after \"${words[again]}\"" "$(printf "${words[red]}" 4 1)"

german=$(german_language)
echo "the German words went to speech-dispatcher as: ${german:-no language set}"
echo "Orca said every line:"
said | sed 's/^/  /'
