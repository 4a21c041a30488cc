#!/usr/bin/env bash
# A Windows test under CTest ends when its program ends. The program that
# brings up Wine's desktop process (every program that loads user32 does, when
# the prefix has none) gives that process its standard error, and the desktop
# stays until a second after the last program of the prefix has ended. Had it
# CTest's pipe, CTest would count the test as running for as long as any
# other test runs; in a suite longer than the test's time-out, a test that
# had passed failed ("[  PASSED  ]", then "Timeout").
#
# Here the particle frame test is run with CTest's own command, read from
# CTest, as CTest finds the prefix in a suite: its server and services up, no
# desktop. When the command has ended, the program must have brought the
# desktop up, and no process may still hold the test's output.
# Usage: tests/windows/output-pipe.sh BUILD
#   BUILD: the Windows build folder whose CTest runs the tests
#          (build-windows/project)
# Restarts the Wine server of the tests' prefix; leaves nothing behind.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
read_at_least 1 "$@"
build=$1
test_name=game.FrameTest.ParticlesLieOverTheOverlayAndUnderTheCursor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The test's command and folder, one word a line, the folder last.
(cd "$build" && ctest --show-only=json-v1 -R "^${test_name//./\\.}\$") >"$work/tests.json"
python3 - "$work/tests.json" >"$work/command" <<'END'
import json, sys
test, = json.load(open(sys.argv[1]))["tests"]
folder = [p["value"] for p in test.get("properties", []) if p["name"] == "WORKING_DIRECTORY"]
print("\n".join(test["command"] + folder))
END
mapfile -t words <"$work/command"
folder=${words[-1]}
command=("${words[@]:0:${#words[@]}-1}")
prefix=$(printf '%s\n' "${command[@]}" | sed -n 's/^WINEPREFIX=//p')
[ -n "$prefix" ] || { echo "FAIL: CTest's command names no WINEPREFIX: ${command[*]}" >&2; exit 1; }
export WINEPREFIX=$prefix WINEDEBUG=-all

# The prefix's processes, "PID COMMAND LINE" a line; the processes that Wine
# starts for a program are among them.
wine_processes() {
    local environ pid
    for environ in $(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | sed 's/ *$//')"
    done
}
desktops() {
    wine_processes | grep 'explorer\.exe /desktop' | cut -d' ' -f1 || true
}

# A server of its own with its services, and no desktop: the one that the
# services' start brings up goes a second after its program.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w
wineserver -p20 </dev/null >/dev/null 2>&1
env -u DISPLAY wine cmd /c exit </dev/null >/dev/null 2>&1
for _ in $(seq 100); do
    [ -z "$(desktops)" ] && break
    sleep 0.1
done
[ -z "$(desktops)" ] || { echo "FAIL: Wine's desktop process did not go within 10 s" >&2; exit 1; }

mkfifo "$work/output"
cat "$work/output" >"$work/said" &
reader=$!
set +e
(cd "$folder" && env -u DISPLAY "${command[@]}") >"$work/output" 2>&1
status=$?
set -e
# Looked at at once: the desktop goes a second after the program.
processes=$(wine_processes)
up=$(grep 'explorer\.exe /desktop' <<<"$processes" | cut -d' ' -f1 || true)
mapfile -t folders < <(cut -d' ' -f1 <<<"$processes" | grep -vx "$reader" | sed 's|.*|/proc/&/fd|')
holding=$(find "${folders[@]}" -mindepth 1 -maxdepth 1 -lname "$work/output" 2>/dev/null |
    cut -d/ -f3 | sort -u || true)
holders=$(for pid in $holding; do grep "^$pid " <<<"$processes"; done)
wait "$reader"

failed=0
if [ "$status" -ne 0 ] || ! grep -q '^\[  PASSED  \] 1 test' "$work/said"; then
    echo "FAIL: $test_name ended with status $status; it said:" >&2
    cat "$work/said" >&2
    failed=1
fi
if [ -z "$up" ]; then
    echo "FAIL: the test did not bring up Wine's desktop process (or it was gone when" \
        "checked), so this shows nothing" >&2
    failed=1
fi
if [ -n "$holders" ]; then
    echo "FAIL: $test_name had ended, but its output was still held open (CTest counts" \
        "the test as running until they end) by:" >&2
    echo "$holders" >&2
    failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "$test_name ended with its program; Wine's desktop process that it brought up" \
    "($up) does not hold its output"
