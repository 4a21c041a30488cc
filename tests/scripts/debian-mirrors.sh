#!/usr/bin/env bash
# The archive that scripts/lib/debian-root.sh makes its Debian roots from is
# read from this machine's apt sources: from classic one-line entries and
# from deb822 stanzas alike, the security archive told apart by its suite,
# entries that apt ignores (deb-src, comments, "Enabled: no") left out, and
# an archive that is not Debian's passed over. Each case is a set of source
# files of its own, given to apt through APT_CONFIG.
# Usage: tests/scripts/debian-mirrors.sh
# Leaves nothing behind. CTest runs it as scripts.DebianMirrors.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
. scripts/lib/debian-root.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Runs debian_mirror main and security on the sources.list $2 and the
# .sources file $3 of case $1 and checks that they print $4 and $5.
check() {
    local name=$1 dir=$work/$1 main security
    mkdir -p "$dir/parts"
    printf '%b' "$2" >"$dir/sources.list"
    [ -z "$3" ] || printf '%b' "$3" >"$dir/parts/case.sources"
    printf 'Dir::Etc::sourcelist "%s";\nDir::Etc::sourceparts "%s";\n' \
        "$dir/sources.list" "$dir/parts" >"$dir/apt.conf"
    main=$(APT_CONFIG=$dir/apt.conf debian_mirror main)
    security=$(APT_CONFIG=$dir/apt.conf debian_mirror security)
    if [ "$main" != "$4" ] || [ "$security" != "$5" ]; then
        echo "FAIL: $name: main '$main', security '$security'; expected '$4' and '$5'" >&2
        failed=1
    fi
}

check classic \
    '# deb http://old.example/debian bookworm main\ndeb-src http://src.example/debian bookworm main
deb [arch=amd64 signed-by=/k.gpg] http://a.example/debian bookworm main
deb http://a.example/debian-security bookworm-security main\n' '' \
    http://a.example/debian http://a.example/debian-security
check deb822 '' \
    'Types: deb-src\nURIs: http://src.example/debian\nSuites: trixie\nComponents: main\n
Types: deb\nURIs: http://off.example/debian\nSuites: trixie\nComponents: main\nEnabled: no\n
Types: deb deb-src\nURIs: http://b.example/debian http://c.example/debian
Suites: trixie trixie-updates\nComponents: main\n
Types: deb\nURIs: http://b.example/debian-security\nSuites: trixie-security\nComponents: main' \
    http://b.example/debian http://b.example/debian-security
# Another project's archive first, and no security archive at all.
check other-archive-first 'deb http://apt.example/tools stable main
deb http://d.example/debian bookworm main\n' '' http://d.example/debian ''
check none '' '' '' ''

[ "$failed" -eq 0 ] || exit 1
echo "the Debian archive is read from both formats of apt sources"
