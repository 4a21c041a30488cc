#!/usr/bin/env bash
# Checks the resources of a Windows build of the game, read back from the file
# with icoutils, as Explorer and the library find them:
# - the icon group `allegro_icon` (the library's window and task bar icon) holds
#   the picture at 16, 32, 48 and 256 px, and is the file's first icon group
#   (the one Explorer shows);
# - the version resource: names, the version of CMakeLists.txt in both the
#   numbers and the strings, the copyright line of packaging/copyright;
# - the manifest: well-formed, asInvoker, Windows 7 to 11, not DPI aware.
# Usage: tests/windows/resources.sh KANDREL_EXE
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
read_at_least 1 "$@"
exe=$1
version=$(sed -n 's/^project(Kandrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
copyright=$(sed -n '0,/^Copyright: /s/^Copyright: //p' packaging/copyright)
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "=== the resources of $exe"
wrestool -l "$exe" >"$work/list"
cat "$work/list"
first_group=$(sed -n 's/^--type=14 --name=\([^ ]*\) .*/\1/p' "$work/list" | head -n 1)
# Windows looks resource names up in capitals; the resource compiler stores them so.
[ "$first_group" = "'ALLEGRO_ICON'" ] ||
    fail "the first icon group is $first_group, not the library's 'ALLEGRO_ICON'"

# The icon: these sizes, in 32-bit colour, nothing else.
wrestool -x --type=14 --name=ALLEGRO_ICON "$exe" >"$work/kandrel.ico"
sizes=$(icotool -l "$work/kandrel.ico" |
    sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\) --bit-depth=32.*/\1x\2/p')
[ "$(echo $sizes)" = "16x16 32x32 48x48 256x256" ] ||
    fail "the icon's images are $(icotool -l "$work/kandrel.ico"), expected 16, 32, 48 and 256 px"
# The same picture as game/kandrel.svg: the 256 px image is kept as PNG and
# comes back byte for byte as the SVG drawn at 256 px (a blank or a stale
# icon differs).
icotool -x -w 256 -o "$work/from-ico.png" "$work/kandrel.ico"
rsvg-convert -w 256 -h 256 -o "$work/from-svg.png" game/kandrel.svg
cmp -s "$work/from-ico.png" "$work/from-svg.png" ||
    fail "the 256 px icon is not game/kandrel.svg drawn at 256 px"

# The version resource: the fixed numbers, then each string.
wrestool -x --raw --type=16 "$exe" >"$work/version"
fixed=$(od -An -v -tx4 -w4 "$work/version" | sed -n '/feef04bd/{n;n;p;n;p;n;p;n;p}' | tr -d ' \n')
IFS=. read -r major minor patch <<<"$version"
want=$(printf '%08x%08x%08x%08x' $((major << 16 | minor)) $((patch << 16)) \
    $((major << 16 | minor)) $((patch << 16)))
[ "$fixed" = "$want" ] || fail "the version numbers are $fixed, expected $want ($version.0)"
strings -el "$work/version" >"$work/strings"
value() {
    sed -n "/^$1\$/{n;p;q}" "$work/strings"
}
while IFS='|' read -r name want; do
    got=$(value "$name")
    [ "$got" = "$want" ] || fail "$name is '$got', expected '$want'"
done <<END
ProductName|Kandrel
FileDescription|Kandrel
ProductVersion|$version
FileVersion|$version
LegalCopyright|Copyright $copyright
CompanyName|The Kandrel authors
OriginalFilename|kandrel.exe
END

# The manifest Windows reads at start-up (resource 1): an XML error there
# stops the program from starting at all.
wrestool -x --raw --type=24 --name=1 "$exe" >"$work/manifest.xml"
/usr/bin/python3 - "$work/manifest.xml" <<'END' || fail "the manifest"
import sys
import xml.etree.ElementTree as ET
ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
      "c": "urn:schemas-microsoft-com:compatibility.v1",
      "ws": "http://schemas.microsoft.com/SMI/2005/WindowsSettings"}
root = ET.parse(sys.argv[1]).getroot()
level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
assert level is not None and level.get("level") == "asInvoker", "not asInvoker"
ids = {e.get("Id").lower() for e in root.findall("c:compatibility/c:application/c:supportedOS", ns)}
want = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
assert ids == want, "supportedOS: %s" % sorted(ids)
dpi = root.findall("v3:application/v3:windowsSettings/ws:dpiAware", ns)
assert [e.text for e in dpi] == ["false"], "dpiAware: %s" % [e.text for e in dpi]
END

[ "$failed" -eq 0 ] || exit 1
echo "kandrel.exe's icon, version and manifest are as expected"
