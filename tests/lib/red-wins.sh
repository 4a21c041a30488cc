# shellcheck shell=bash
# The game that the screen-reader tests play on every platform: red's columns
# (from 0) for a line that red wins in row 2 against the computer's own
# replies, which each test checks against the engine's. Sourced:
#   . "$(dirname "$0")/../lib/red-wins.sh"
# The test appends each disc's column to `moves` as it lands.
red_wins=(3 3 3 0 1 0 2 2)
moves=()

# The row, counted from 1, that a disc dropped into column $1 now takes.
row() {
    local m n=1
    for m in "${moves[@]}"; do [ "$m" -ne "$1" ] || n=$((n + 1)); done
    echo "$n"
}

# The columns of a board whose one disc is blue's, in column $1 (from 0), as B
# reads them out, each with the space after it: in English, or in the words
# $2 (the format of one column: its number, then what it holds), $3 (an empty
# column) and $4 (a blue disc).
one_blue_board() {
    local reply=$1 format=${2:-"Column %d: %s. "} empty=${3:-empty} blue=${4:-blue} column held
    for column in 1 2 3 4 5 6 7; do
        [ "$column" -eq $((reply + 1)) ] && held=$blue || held=$empty
        # shellcheck disable=SC2059
        printf "$format" "$column" "$held"
    done
}
