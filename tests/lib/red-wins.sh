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
