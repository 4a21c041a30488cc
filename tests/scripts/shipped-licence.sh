#!/usr/bin/env bash
# Checks that a folder we ship carries the licences: LICENSE.txt holds
# Kandrel's licence as the root's LICENSE says it (with Unix or Windows line
# ends), and THIRD-PARTY.txt names each project linked into the programs
# there, with its licence.
# Usage: tests/scripts/shipped-licence.sh FOLDER [WORD...]
# Each WORD (a project or a licence, "Allegro", "giftware") must appear in
# THIRD-PARTY.txt. Leaves nothing behind. scripts/windows.sh runs it on the
# zip's files, tests/windows/installer.sh on the installed ones and
# scripts/web.sh on the page's.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/options.sh"
read_options "$@"
read_at_least 1 "$@"
folder=$1
shift
licence=$(dirname "$0")/../../LICENSE
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

if [ ! -f "$folder/LICENSE.txt" ]; then
    fail "$folder has no LICENSE.txt"
elif ! tr -d '\r' <"$folder/LICENSE.txt" | cmp -s - "$licence"; then
    fail "$folder/LICENSE.txt is not Kandrel's LICENSE"
fi
if [ ! -f "$folder/THIRD-PARTY.txt" ]; then
    fail "$folder has no THIRD-PARTY.txt"
else
    for word in "$@"; do
        grep -qF "$word" "$folder/THIRD-PARTY.txt" ||
            fail "$folder/THIRD-PARTY.txt does not name $word"
    done
fi
[ "$failed" -eq 0 ] || exit 1
echo "$folder carries the licence and the third-party notice ($*)"
