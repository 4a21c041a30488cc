#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix of its own, as a player meets it.
# Usage: tests/windows/installer.sh SETUP OLDER_SETUP ZIPPED_EXE WINDOW_TESTS
# SETUP is kandrel-<version>-setup.exe, OLDER_SETUP the same game in an
# installer of an older version, ZIPPED_EXE the zip's kandrel.exe, WINDOW_TESTS
# the native real-window test program (build/tests/window/window_tests).
#  1. A silent install puts the program, every file the zip holds beside it
#     (the READMEs of every language too), the Start-menu shortcut and the
#     uninstall entry (every value "Installed apps" reads) in place.
#  2. The installed game passes a real-window test.
#  3. A silent uninstall leaves none of the three behind.
#  4. Installed over an older version that went into another folder, it
#     replaces that one there; its QuietUninstallString then removes it and
#     leaves a file of the player's in that folder alone.
# WINEPREFIX names the prefix; it is made anew here.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 4 "$@"
setup=$1 older=$2 zipped=$3 window_tests=$4
version=$(sed -n 's/.*kandrel-\(.*\)-setup\.exe$/\1/p' <<<"$setup")
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kandrel'
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
# No display for anything but the game's window: no Wine dialogs, and a
# shortcut makes no Linux menu entry (winemenubuilder) on this machine.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
quiet_wine() {
    env -u DISPLAY wine "$@" </dev/null 2>/dev/null | tr -d '\r'
}
# Ends the prefix's server and waits until it has gone: the next program starts
# one that takes the display that program has (see scripts/windows.sh).
stop_wine() {
    wineserver -k 2>/dev/null || true
    wineserver -w
}
# Waits until the prefix's server ends by itself, which it does once its last
# program has: the uninstaller's copy of itself, which the first process
# leaves running, has then done its work. Ending the server instead could end
# that copy half-way (seen under Wine 10 on a loaded machine).
wait_wine() {
    timeout 120 wineserver -w || fail "Wine still ran two minutes after the uninstaller began"
}

echo "=== a fresh Wine prefix for the installer"
rm -rf "$WINEPREFIX"
quiet_wine cmd /c exit >/dev/null
# Drawn through GDI, as in scripts/windows.sh's prefix: Direct3D over OpenGL
# would take about a core under Xvfb.
quiet_wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f >/dev/null
local_appdata=$(quiet_wine cmd /c echo %LOCALAPPDATA%)
appdata=$(quiet_wine cmd /c echo %APPDATA%)
home_dir=$(quiet_wine winepath -u "$local_appdata\\Programs\\Kandrel")
shortcut=$(quiet_wine winepath -u "$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Kandrel.lnk")
games_dir=$(quiet_wine winepath -u 'C:\Games\Kandrel')
# What the zip holds, in every language (README.de.txt), and the uninstaller.
shipped=$( (ls "$(dirname "$zipped")" && echo uninstall.exe) | LC_ALL=C sort | paste -sd ' ')
files=$shipped

# The uninstall entry as "name|value" lines, empty when there is none.
entry() {
    quiet_wine reg query "$key" 2>/dev/null |
        sed -n 's/^ *\([A-Za-z]*\) *REG_[A-Z_]* *\(.*\)$/\1|\2/p' | sort
}
# The value $1 of the entry.
entry_value() {
    entry | sed -n "s/^$1|//p"
}
# Checks that the game is installed in folder $1 (Windows path $2).
check_installed() {
    local dir=$1 win=$2
    [ "$(LC_ALL=C ls "$dir" 2>/dev/null | tr '\n' ' ')" = "$files " ] ||
        fail "the folder $dir holds '$(LC_ALL=C ls "$dir" 2>/dev/null | tr '\n' ' ')', not '$files'"
    local file
    for file in $shipped; do
        [ "$file" = uninstall.exe ] || cmp -s "$dir/$file" "$(dirname "$zipped")/$file" ||
            fail "the installed $file is not the zip's"
    done
    "$(dirname "$0")/../scripts/shipped-licence.sh" "$dir" Allegro giftware MinGW-w64 >/dev/null ||
        fail "the installed licences"
    [ -f "$shortcut" ] || fail "no Start-menu shortcut $shortcut"
    # The link's target, as Windows keeps it for a local file.
    strings -a "$shortcut" | grep -qxF "$win\\kandrel.exe" ||
        fail "the shortcut does not start $win\\kandrel.exe: $(strings -a "$shortcut")"
    local size
    size=$(($(cat "$dir"/* | wc -c) / 1024))
    local want
    want=$(
        cat <<END
DisplayIcon|$win\\kandrel.exe,0
DisplayName|Kandrel
DisplayVersion|$version
EstimatedSize|$(printf '0x%x' "$size")
InstallLocation|$win
NoModify|0x1
NoRepair|0x1
Publisher|The Kandrel authors
QuietUninstallString|"$win\\uninstall.exe" /S
UninstallString|"$win\\uninstall.exe"
END
    )
    local got
    got=$(entry)
    # In KiB, rounded either way.
    local hex
    hex=$(sed -n 's/^EstimatedSize|0x//p' <<<"$got")
    local got_size=$((16#${hex:-0}))
    ((got_size >= size && got_size <= size + 1)) ||
        fail "EstimatedSize is $got_size KiB, the folder holds $size KiB"
    if [ "$(grep -v ^EstimatedSize <<<"$got")" != "$(grep -v ^EstimatedSize <<<"$want")" ]; then
        fail "the uninstall entry differs:"
        diff <(echo "$want") <(echo "$got") >&2 || true
    fi
}
# Checks that nothing of the game is left: no program, shortcut or entry.
check_removed() {
    local dir=$1
    local f
    for f in $shipped; do
        [ ! -e "$dir/$f" ] || fail "$f is left in $dir"
    done
    [ ! -e "$shortcut" ] || fail "the shortcut is left: $shortcut"
    [ -z "$(entry)" ] || fail "the uninstall entry is left: $(entry)"
}

echo "=== silent install"
start=$SECONDS
quiet_wine "$setup" /S
check_installed "$home_dir" "$local_appdata\\Programs\\Kandrel"
echo "--- install: $((SECONDS - start)) s"

echo "=== the installed game's window"
start=$SECONDS
stop_wine
KANDREL_GAME_COMMAND="$(command -v wine) $home_dir/kandrel.exe" "$window_tests" \
    --gtest_filter='RealWindow.ClickDropsRedDiscInTheClickedColumnAndTheComputerAnswers' ||
    fail "the installed game"
echo "--- window: $((SECONDS - start)) s"

echo "=== silent uninstall"
start=$SECONDS
# The uninstaller runs from a copy of itself and the first process returns at
# once: the server's end is the uninstaller's end.
quiet_wine "$home_dir/uninstall.exe" /S
wait_wine
check_removed "$home_dir"
[ ! -e "$home_dir" ] || fail "the folder $home_dir is left"
echo "--- uninstall: $((SECONDS - start)) s"

echo "=== over an older version in another folder"
start=$SECONDS
quiet_wine "$older" /S '/D=C:\Games\Kandrel'
[ "$(entry_value DisplayVersion)" != "$version" ] || fail "the older installer says $version"
echo "the player's own" >"$games_dir/notes.txt"
quiet_wine "$setup" /S
[ ! -e "$home_dir" ] || fail "a second copy went into $home_dir"
files=$(printf '%s\n' $shipped notes.txt | LC_ALL=C sort | paste -sd ' ') \
    check_installed "$games_dir" 'C:\Games\Kandrel'
# As Windows runs it: the command line from the entry.
uninstall=$(entry_value QuietUninstallString)
eval "quiet_wine $(sed 's/\\/\\\\/g' <<<"$uninstall")"
wait_wine
check_removed "$games_dir"
[ "$(ls "$games_dir")" = notes.txt ] ||
    fail "the player's file went, or more stayed: $(ls "$games_dir")"
echo "--- over an older one: $((SECONDS - start)) s"

[ "$failed" -eq 0 ] || exit 1
echo "the installer passes its checks"
