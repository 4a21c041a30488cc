#!/usr/bin/env bash
# Makes the Debian package and checks it the way a user's machine meets it: its
# fields (Depends against what the program needs) and file list, the desktop
# entry, the AppStream metadata, the manual page, each of them in every
# language of po/ (tests/package/lib/checks.sh), the copyright file and
# changelog, the program's hardening and lintian; before that,
# tests/package/checks_test.sh shows on fixtures that those checks refuse what
# they name. Then unpacks it into a temporary folder (it is never installed
# here) and plays one move with the unpacked program on a private Xvfb.
# BUILD_DIR picks the build directory that holds the window test harness (build).
# Usage: tests/package/check.sh
# Leaves the package in dist/ and its build in build-deb/ (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
build=${BUILD_DIR:-build}
# The checking tools; /usr/bin/python3 because python3-debian belongs to Debian's Python.
scripts/install-deps.sh lintian devscripts appstream man-db python3-debian gettext po4a
. tests/package/lib/checks.sh

echo "=== the checks themselves"
tests/package/checks_test.sh

echo "=== package"
scripts/package.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-deb/CMakeCache.txt)
deb=dist/kandrel_${version}_amd64.deb
id=org.kandrel.Kandrel
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# The control fields: the values a user's apt relies on.
while read -r field want; do
    got=$(dpkg-deb -f "$deb" "$field")
    [ "$got" = "$want" ] || fail "$field is '$got', expected '$want'"
done <<END
Package kandrel
Version $version
Architecture amd64
Section games
Priority optional
END
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
suggests=$(dpkg-deb -f "$deb" Suggests)
[ "$suggests" = orca ] || fail "Suggests is '$suggests', expected 'orca'"

# Exactly these files: a missing icon and a stray program in usr/bin both show here.
# Each catalogue in po/ is a language, with the program's catalogue and a manual page.
want_files="usr/games/kandrel
usr/share/applications/$id.desktop
usr/share/doc/kandrel/changelog.gz
usr/share/doc/kandrel/copyright
usr/share/icons/hicolor/128x128/apps/kandrel.png
usr/share/icons/hicolor/48x48/apps/kandrel.png
usr/share/icons/hicolor/64x64/apps/kandrel.png
usr/share/icons/hicolor/scalable/apps/kandrel.svg
usr/share/man/man6/kandrel.6.gz
usr/share/metainfo/$id.metainfo.xml"
catalogues=(po/*.po)
for po in "${catalogues[@]}"; do
    language=$(basename "$po" .po)
    want_files+="
usr/share/locale/$language/LC_MESSAGES/kandrel.mo
usr/share/man/$language/man6/kandrel.6.gz"
done
want_files=$(LC_ALL=C sort <<<"$want_files")
got_files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
if [ "$got_files" != "$want_files" ]; then
    fail "the package's files differ from the expected list:"
    diff <(echo "$want_files") <(echo "$got_files") >&2 || true
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# Depends is what the unpacked program needs: the Allegro runtime, ATK with the
# AT-SPI bridge that a screen reader hears it through, GLib, libX11 and the
# C++ runtime, each by the name of the package that holds it here, which
# differs between releases (Debian 13's carry "t64": liballegro4.4t64).
check_depends "$depends" "$(program_needs "$root/usr/games/kandrel")" ||
    fail "Depends is not what the program needs"

# The menu entry: valid, starting the program in usr/games, with an icon in every size.
entry=$root/usr/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $id.desktop"
program=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$root/usr/games/$program" ] || fail "Exec=$program is not a program in usr/games"
# Docks tie the running window to this entry by the window's class (WM_CLASS).
grep -qx 'StartupWMClass=Kandrel' "$entry" || fail "$id.desktop has no StartupWMClass=Kandrel"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no SVG icon named $icon"
for size in 48 64 128; do
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
    file -b "$png" | grep -q "^PNG image data, $size x $size," ||
        fail "$png is not a $size px PNG: $(file -b "$png")"
done

# AppStream: the file alone, then the tree, which also finds the desktop entry by the id.
check_metainfo "$root" "$id" || fail "AppStream rejects the metadata or the tree"

# The manual page renders without a warning, as lintian renders it.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/man6/kandrel.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"

# Every language's words in the desktop entry, the metadata and its manual
# page (which renders without a warning too), and the program's catalogue.
for po in "${catalogues[@]}"; do
    check_translation "$root" "$id" "$po" || fail "the $(basename "$po" .po) translation"
done

# The copyright file parses as the machine-readable format, names the authors
# and gives every file the Expat licence, word for word as LICENSE has it; the
# changelog and the metadata's newest release are this version.
/usr/bin/python3 - "$root/usr/share/doc/kandrel/copyright" LICENSE <<'END' || fail "copyright file"
import sys
from debian.copyright import Copyright
with open(sys.argv[1]) as f:
    c = Copyright(f, strict=True)
licence = open(sys.argv[2]).read()
words = licence[licence.index("Permission is hereby granted"):].split()
for p in c.all_files_paragraphs():
    assert "the Kandrel authors" in p.copyright, p.files
    assert p.license.synopsis == "Expat", "%s: License: %s" % (p.files, p.license.synopsis)
    assert p.license.text.split() == words, "%s: not the text of LICENSE" % (p.files,)
END
grep -q '<project_license>MIT</project_license>' "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata's project_license is not MIT"
changes=$(zcat "$root/usr/share/doc/kandrel/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changes" = "$version" ] || fail "the changelog's newest entry is $changes, not $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream metadata has no release $version"

# hardening-check looks for the program's PIE, stack protector, fortify, RELRO
# and bind now, which dpkg-buildflags gives on every release. Its last two
# checks look for ELF notes that no program linked here can carry: x86's
# IBT/SHSTK note ("Control flow integrity") survives the link only when every
# object has it, and Debian's C library start files have not (Debian's own
# /usr/bin/ls has none either); AArch64's BTI/PAC note ("Branch Protection")
# is never on amd64. Where dpkg-buildflags turns on its branch feature
# (Debian 13: -fcf-protection on amd64), the compiler's work is seen in the
# code instead: main and every other global function of the game's own
# objects begin at an endbr64 landing pad (in the build's program, which
# still has its symbols; the package's is that program stripped).
# (Debian 12's hardening-check has no Branch Protection check.)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
skip=(--nocfprotection)
if [ "$arch" != arm64 ] && grep -q nobranchprotection "$(command -v hardening-check)"; then
    skip+=(--nobranchprotection)
fi
hardening-check "${skip[@]}" "$root/usr/games/kandrel" || fail "hardening-check"
features=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --query-features hardening)
branch=$(grep -A1 -x 'Feature: branch' <<<"$features" | sed -n 's/^Enabled: //p' || true)
if [ "$arch" = amd64 ] && [ "$branch" = yes ]; then
    mapfile -t objects < <(find build-deb -path '*.dir/*' -name '*.o' | sort)
    check_landing_pads build-deb/game/kandrel "${objects[@]}" ||
        fail "dpkg-buildflags turns on branch protection, but the program lacks its landing pads"
fi

lint=$(lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lint" ] || echo "$lint"
! grep -q '^E: ' <<<"$lint" || fail "lintian reports errors"

echo "=== the unpacked program on Xvfb"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target package_window_test
KANDREL_PROGRAM=$root/usr/games/kandrel "$build"/tests/package/package_window_test ||
    fail "the unpacked game"

[ "$failed" -eq 0 ] || exit 1
echo "the package $deb passes its checks"
