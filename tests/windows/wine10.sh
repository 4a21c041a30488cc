#!/usr/bin/env bash
# The Windows game under Debian 13's Wine 10, in a Debian 13 root
# (scripts/lib/debian-root.sh, made once and reused; on Debian 13 itself, where
# it stands): the real-window tests, the game heard through MSAA and the flat
# UI Automation API (tests/windows/screen-reader.sh), and what Wine 8 cannot
# show: a UI Automation client (CUIAutomation,
# tests/windows/LiveRegionClient.cpp, built there with Debian 13's MinGW) gets
# a LiveRegionChanged event with red's disc and then one with the computer's
# reply, UiaHasServerSideProvider is 1 for the game's window, and the game's
# standard error (Wine's trace of UI Automation) shows UiaRaiseNotificationEvent
# (a stub in Wine 10 that prints its text) called with the line, and at Esc the
# provider given back and disconnected.
# Usage: tests/windows/wine10.sh KANDREL_EXE READER_CLIENT ENGINE_REPLY WINDOW_TESTS
#   KANDREL_EXE    the game, kandrel.exe
#   READER_CLIENT  reader_client.exe (tests/windows/ReaderClient.cpp)
#   ENGINE_REPLY   build/tests/web/engine_reply, the engine's reply to a position
#   WINDOW_TESTS   build/tests/window/window_tests, built on this machine
# All four inside the project's folder, which the root sees at the same path.
# The root installs Wine, MinGW, Xvfb, xdotool and locales with scripts/install-deps.sh
# on an overlay of the run's own, and makes a Wine prefix in its own /tmp:
# nothing is left behind but apt's downloads beside the cached root.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
read_at_least 4 "$@"
. scripts/lib/common.sh
# On Debian 13 itself (a machine of that release, or the Debian 13 root in
# which the whole test command runs) the checks run where they stand: a root
# cannot be made inside a root.
if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" != 13 ]; then
    . scripts/lib/debian-root.sh
    root=$(debian_root 13)
    in_debian_root "$root" "$PWD" tests/windows/wine10.sh "$@"
    exit
fi

exe=$1
reader_client=$2
engine_reply=$3
window_tests=$4
tmp=$(mktemp -d)
. tests/windows/lib/wine-session.sh
stop() {
    [ ! -d "$tmp/wine" ] || wine_session_stop
    rm -rf "$tmp"
}
trap stop EXIT
start=$SECONDS
# locales: the German locale that the screen reader's test makes for its German game.
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 xdotool locales \
    >"$tmp/deps.log" 2>&1 ||
    { tail -n 30 "$tmp/deps.log"; exit 1; }
took "$start" "Wine $(/usr/lib/wine/wine64 --version | sed 's/^wine-//') and MinGW in the root"

x86_64-w64-mingw32-g++-posix -std=c++17 -O1 -Wall -Wextra -Werror -static \
    -o "$tmp/live_client.exe" tests/windows/LiveRegionClient.cpp \
    -luiautomationcore -loleaut32 -lole32 -luuid

# The wrapper `wine` prints a hint about wine32 unless WINEDEBUG holds -all;
# wine64 itself does not.
wine=/usr/lib/wine/wine64
export WINEPREFIX=$tmp/wine WINEDEBUG=-all KANDREL_WINE=$wine
start=$SECONDS
env -u DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" cmd /c exit </dev/null >/dev/null 2>&1
env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f \
    </dev/null >/dev/null 2>&1
wineserver -w
took "$start" "a Wine 10 prefix"

echo "=== the game's window under Wine 10"
start=$SECONDS
# A server with no program yet, as in scripts/windows.sh.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p20 </dev/null >/dev/null 2>&1
KANDREL_GAME_COMMAND="$wine $exe" "$window_tests" --gtest_filter='RealWindow.*:KeysOnly.*'
took "$start" "the window tests under Wine 10"

echo "=== the game heard through MSAA under Wine 10"
start=$SECONDS
tests/windows/screen-reader.sh "$exe" "$reader_client" "$engine_reply"
took "$start" "MSAA and the flat UI Automation API under Wine 10"

echo "=== the game heard by a UI Automation client under Wine 10"
start=$SECONDS
fail() {
    echo "FAIL: $*" >&2
    echo "--- what the UI Automation client heard:" >&2
    cat "$tmp/live.out" >&2 || true
    [ ! -s "$tmp/live.out.err" ] || { echo "--- its errors:" >&2; cat "$tmp/live.out.err" >&2; }
    echo "--- the game's UI Automation calls:" >&2
    grep -a uiautomation "$tmp/game.err" >&2 || true
    exit 1
}
wine_session_start
WINEDEBUG=-all,fixme+uiautomation,trace+uiautomation wine_session_game "$exe"
wine_session_client "$tmp/live.out" "$tmp/live_client.exe" Kandrel
"$wine" "$reader_client" provider Kandrel </dev/null 2>"$tmp/provider.err" | tr -d '\r' \
    >"$tmp/provider" || true
grep -qx 'provider: 1' "$tmp/provider" ||
    fail "UiaHasServerSideProvider is not 1: $(cat "$tmp/provider" "$tmp/provider.err")"
echo "UiaHasServerSideProvider: 1"

xdotool windowfocus --sync "$window"
xdotool key --window "$window" 4
red="Red in column 4, row 1."
read -r reply _ < <("$engine_reply" 3)
blue="Blue in column $((reply + 1)), row $([ "$reply" -eq 3 ] && echo 2 || echo 1)."
# Red's disc, then the reply, in that event or a later one (a quick reply
# comes in the same line).
heard_in_order() {
    local events
    events=$(sed -n 's/^live: //p' "$tmp/live.out")
    local at
    at=$(grep -nF -- "$red" <<<"$events" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] && tail -n +"$at" <<<"$events" | grep -qF -- "$blue"
}
for _ in $(seq 1000); do
    heard_in_order && break
    kill -0 "$game" 2>/dev/null || fail "the game ended"
    sleep 0.01
done
heard_in_order || fail "no LiveRegionChanged event with '$red' and then '$blue' within 10 s"
echo "LiveRegionChanged: '$red', then '$blue'"
grep -aq "UiaRaiseNotificationEvent.*L\"$red" "$tmp/game.err" ||
    fail "UiaRaiseNotificationEvent was not called with '$red'"
echo "UiaRaiseNotificationEvent: called with '$red'"

# At Esc the provider is given back, then disconnected, before the game ends.
xdotool key --window "$window" Escape
for _ in $(seq 100); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game" 2>/dev/null && fail "the game did not end within 10 s of Esc"
status=0
wait "$game" || status=$?
[ "$status" -eq 0 ] || fail "the game ended with status $status at Esc"
given=$(grep -an 'UiaReturnRawElementProvider (.*, 0, 0, 0000000000000000)' "$tmp/game.err" |
    head -n 1 | cut -d: -f1) || true
[ -n "$given" ] || fail "the provider was not given back (UiaReturnRawElementProvider with none)"
tail -n +"$given" "$tmp/game.err" | grep -aq 'UiaDisconnectProvider' ||
    fail "the provider was not disconnected after it was given back"
echo "At Esc: UiaReturnRawElementProvider with none, then UiaDisconnectProvider"
took "$start" "the UI Automation client under Wine 10"
