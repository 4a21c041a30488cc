#!/usr/bin/env bash
# How CTest runs a Windows test program: under Wine, in the prefix that
# WINEPREFIX names (windows/mingw64.cmake sets it, and WINEDEBUG, for CTest),
# with the program's output passed on as it comes and its status as its own.
# Usage: tests/windows/run-under-wine.sh PROGRAM [ARGUMENT...]
#   every word after PROGRAM is the program's own (--gtest_filter=...)
#
# The program writes into a file of ours, not into CTest's pipe: the processes
# that Wine starts for a program inherit its standard error and outlive it.
# Wine's desktop process, brought up by the first program that finds none
# (every program that loads user32 does), stays until a second after the
# last program of the prefix has ended; on CTest's pipe it held that test
# open for the rest of the suite, and a suite longer than the test's time-out
# failed a test that had passed ("[  PASSED  ]", then "Timeout").
# tests/windows/output-pipe.sh checks that a test ends with its program.
set -uo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
# An option before the program is ours (only --help); the words after it are the program's.
case ${1:-} in
-*) read_options "$1" ;;
esac
read_at_least 1 "$@"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" </dev/null >"$log" 2>&1 &
program=$!
# Follows the file until the program has ended, then prints the rest of it.
tail -c +1 -s 0.05 -f --pid="$program" "$log"
wait "$program"
status=$?
# A program that ends before it can say anything leaves at least this line.
[ "$status" -eq 0 ] || echo "run-under-wine.sh: $1 ended with status $status" >&2
exit "$status"
