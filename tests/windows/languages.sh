#!/usr/bin/env bash
# The zip and the installer in every language of po/, as a player meets them:
#  1. the zip's folder holds README.<language>.txt for each po/<language>.po,
#     in UTF-8 with a byte order mark and Windows' line ends, the version
#     filled in, and its title the catalogue's words for README.txt's title;
#  2. the installer under Wine, on its own Xvfb, speaks the user's language:
#     with a German locale its first page is NSIS's German ("Installation von
#     Kandrel", "&Installieren") and its last page has our words from
#     po/de.po ("Kandrel starten"); with an English one, English throughout.
#     Each page is read with window_texts.exe, which also presses its
#     default button (Install), as a player's Enter would.
# Usage: WINEPREFIX=... tests/windows/languages.sh SETUP ZIP_FOLDER WINDOW_TEXTS
#   SETUP         kandrel-<version>-setup.exe
#   ZIP_FOLDER    the unzipped zip's folder, kandrel-<version>/
#   WINDOW_TEXTS  window_texts.exe (tests/windows/WindowTexts.cpp)
# The prefix is made anew here, and the game installed into it.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 3 "$@"
setup=$(realpath "$1") folder=$(realpath "$2") texts=$(realpath "$3")
cd "$(dirname "$0")/../.."
wine=wine
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
tmp=$(mktemp -d)
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
. tests/windows/lib/wine-session.sh
trap 'wine_session_stop; rm -rf "$tmp"' EXIT

# The catalogue $1's words for the English text $2.
translated() {
    msgfmt -o "$tmp/catalogue.mo" "$1"
    /usr/bin/python3 -c '
import gettext, sys
with open(sys.argv[1], "rb") as f:
    print(gettext.GNUTranslations(f).gettext(sys.argv[2]))' "$tmp/catalogue.mo" "$2"
}

echo "=== the READMEs"
title=$(head -n 1 windows/README.txt)
for po in po/*.po; do
    [ -e "$po" ] || continue
    readme=$folder/README.$(basename "$po" .po).txt
    if [ ! -f "$readme" ]; then
        fail "the zip has no $(basename "$readme") for $po"
        continue
    fi
    [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
        fail "$(basename "$readme") does not begin with a byte order mark"
    ! grep -q $'[^\r]$' "$readme" || fail "$(basename "$readme") has lines without Windows' ends"
    ! grep -q '@VERSION@' "$readme" || fail "$(basename "$readme") still says @VERSION@"
    got=$(head -n 1 "$readme" | sed $'s/^\xef\xbb\xbf//; s/\r$//')
    want=$(translated "$po" "$title")
    [ "$got" = "$want" ] || fail "$(basename "$readme") begins '$got', not '$want'"
done

# Runs the installer with the locale $1 and checks its first page for the
# lines $2 (its title, up to a trailing space) and $3 (its default button),
# then presses that button and checks its last page for the line $4.
# Each line of a page is a control's text.
pages() {
    local locale=$1 title=$2 button=$3 run=$4 page
    wine_session_start
    env -u LANGUAGE LC_ALL="$locale" "$wine" "$setup" </dev/null >"$tmp/setup.out" 2>&1 &
    pids+=($!)
    # Its own output in a file: Wine's services and desktop, started with the
    # first program that reads a window, keep that program's output open.
    "$wine" "$texts" "$title" next </dev/null >"$tmp/first" 2>&1 || true
    page=$(tr -d '\r' <"$tmp/first")
    if ! grep -qx "$title *" <<<"$page"; then
        fail "with $locale, no installer \"$title\": $page $(cat "$tmp/setup.out")"
        wine_session_stop
        return
    fi
    grep -qxF "$button" <<<"$page" || fail "with $locale, the first page has no \"$button\": $page"
    # The last page comes once the files are in: a few seconds.
    for _ in $(seq 50); do
        "$wine" "$texts" "$title" </dev/null >"$tmp/last" 2>&1 || true
        page=$(tr -d '\r' <"$tmp/last")
        ! grep -qxF "$run" <<<"$page" || break
        sleep 0.2
    done
    grep -qxF "$run" <<<"$page" || fail "with $locale, the last page has no \"$run\": $page"
    wine_session_stop
}

echo "=== the installer's pages in German and in English"
start=$SECONDS
rm -rf "$WINEPREFIX"
env -u DISPLAY "$wine" cmd /c exit </dev/null >/dev/null 2>&1
german=$(translated po/de.po "Start Kandrel")
pages de_DE.UTF-8 "Installation von Kandrel" "&Installieren" "$german"
pages en_US.UTF-8 "Kandrel Setup" "&Install" "Start Kandrel"
echo "--- pages: $((SECONDS - start)) s"

[ "$failed" -eq 0 ] || exit 1
echo "the zip and the installer pass their checks in every language"
