#!/usr/bin/env bash
# The game's window carries kandrel.exe's own icon: the library looks the icon
# group up by the name allegro_icon and falls back to Windows' generic program
# icon. Wine hands a window's icons to X as _NET_WM_ICON, so under Wine in a
# private Xvfb the window shows which one the library found.
# Usage: WINEPREFIX=... tests/windows/window-icon.sh KANDREL_EXE
# The prefix's Wine server is ended before (a desktop without a display would
# keep the game from opening its window, see scripts/windows.sh) and after.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 1 "$@"
exe=$1
export WINEDEBUG=-all
work=$(mktemp -d)
xvfb=
stop() {
    wineserver -k 2>/dev/null || true
    wineserver -w
    [ -z "$xvfb" ] || { kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$work"
}
trap stop EXIT
wineserver -k 2>/dev/null || true
wineserver -w

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    grep -q . "$work/display" && break
    sleep 0.1
done
export DISPLAY=:$(cat "$work/display")
wine "$exe" </dev/null >/dev/null 2>&1 &

window=
for _ in $(seq 150); do
    window=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Kandrel".*/\1/p' | head -n 1)
    [ -n "$window" ] && xprop -id "$window" _NET_WM_ICON | grep -q = && break
    sleep 0.2
done
[ -n "$window" ] || { echo "FAIL: no window \"Kandrel\" appeared" >&2; exit 1; }

# Each image: width, height, then ARGB pixels row by row. The icon's two discs
# at the bottom left, red and blue, sit at these spots in the 32 and 16 px images.
xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$work/icon"
/usr/bin/python3 - "$work/icon" <<'END'
import sys
words = open(sys.argv[1]).read().partition("=")[2].replace(",", " ").split()
values = [int(w) for w in words]
images = {}
while values:
    w, h = values[0], values[1]
    images[w] = values[2:2 + w * h]
    values = values[2 + w * h:]
print("the window icon's sizes:", sorted(images))
for size, red, blue in ((32, (12, 26), (19, 26)), (16, (6, 13), (9, 13))):
    assert size in images, "no %d px image" % size
    got = [images[size][y * size + x] for x, y in (red, blue)]
    assert got == [0xFFFF0000, 0xFF0000FF], \
        "the %d px image is not the game's icon: %08x %08x" % (size, got[0], got[1])
print("the window carries the game's icon")
END
