#!/bin/sh
# Installs the built game into a temporary prefix and checks that the program
# and a valid desktop entry land where a desktop looks for them.
# Usage: tests/game/install_test.sh BUILD_DIR
set -eu
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 1 "$@"
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/kandrel" || { echo "no $prefix/bin/kandrel" >&2; exit 1; }
entry=$prefix/share/applications/kandrel.desktop
test -f "$entry" || { echo "no $entry" >&2; exit 1; }
desktop-file-validate "$entry"
grep -qx 'Exec=kandrel' "$entry"
grep -qx 'Name=Kandrel' "$entry"
# Docks tie the running window (its WM_CLASS) to this entry.
grep -qx 'StartupWMClass=Kandrel' "$entry"
echo "installed and valid: bin/kandrel, share/applications/kandrel.desktop"
