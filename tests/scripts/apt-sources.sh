#!/usr/bin/env bash
# scripts/allegro-source.sh on machines whose apt sources come in one format
# only: it must download and unpack Allegro with only the classic
# /etc/apt/sources.list (as Debian 12's installer and Ubuntu 22.04 write it),
# and with only deb822 files in /etc/apt/sources.list.d/ (as Debian's images
# and Ubuntu 24.04 do); with no sources at all it must fail and say so.
# Usage: tests/scripts/apt-sources.sh
# Each case runs in a private mount namespace, where a copy of /etc/apt
# holding this machine's own deb entries, written in that one format, is bound
# over /etc/apt; the machine's own files are not touched. Leaves nothing
# behind. Needs root and unshare (and the network to the archive); without
# them it says that it skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
root=$PWD

if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
    echo "SKIPPED: the apt-sources test needs root and unshare (a private mount namespace)"
    exit 0
fi
# mount binds each case's copy over /etc/apt; a minimal system (a container's,
# or a root made by mmdebstrap) comes without it.
scripts/install-deps.sh mount

work=$(mktemp -d "${TMPDIR:-/tmp}/kandrel-apt-sources.XXXXXX")
trap 'rm -rf "$work"' EXIT
eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"
sourceparts=${sourceparts%/}

# This machine's deb entries as one-line entries ("deb [options] URI SUITE
# COMPONENT..."), from both formats.
one_line_entries() {
    local f
    shopt -s nullglob
    for f in "$sourcelist" "$sourceparts"/*.list; do
        [ -f "$f" ] && sed -n 's/^[[:space:]]*\(deb[[:space:]].*\)/\1/p' "$f"
    done
    for f in "$sourceparts"/*.sources; do
        awk '
            function flush(  u, s, opts) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no")
                    for (u = 1; u <= nu; u++)
                        for (s = 1; s <= ns; s++) {
                            opts = signed == "" ? "" : "[signed-by=" signed "] "
                            print "deb " opts uris[u] " " suites[s] " " comps
                        }
                types = comps = signed = enabled = ""; nu = ns = 0
            }
            /^[[:space:]]*$/ { flush(); next }
            /^#/ || /^[[:space:]]/ { next }
            { value = $0; sub(/^[^:]*:[[:space:]]*/, "", value) }
            /^Types:/ { types = value }
            /^URIs:/ { nu = split(value, uris, /[[:space:]]+/) }
            /^Suites:/ { ns = split(value, suites, /[[:space:]]+/) }
            /^Components:/ { comps = value }
            /^Signed-By:/ { signed = value }
            /^Enabled:/ { enabled = tolower(value) }
            END { flush() }' "$f"
    done
    shopt -u nullglob
}

# The one-line entries on standard input as deb822 paragraphs.
as_deb822() {
    awk '{
        signed = ""
        if ($2 ~ /^\[/) {
            opts = $0; sub(/^deb[[:space:]]*\[/, "", opts); sub(/\].*/, "", opts)
            n = split(opts, o, /[[:space:]]+/)
            for (i = 1; i <= n; i++) if (o[i] ~ /^signed-by=/) signed = substr(o[i], 11)
            rest = $0; sub(/^[^]]*\][[:space:]]*/, "", rest)
        } else {
            rest = $0; sub(/^deb[[:space:]]+/, "", rest)
        }
        split(rest, f, /[[:space:]]+/)
        comps = rest; sub(/^[^[:space:]]+[[:space:]]+[^[:space:]]+[[:space:]]*/, "", comps)
        print "Types: deb"; print "URIs: " f[1]; print "Suites: " f[2]
        if (comps != "") print "Components: " comps
        if (signed != "") print "Signed-By: " signed
        print ""
    }'
}

entries=$(one_line_entries)
if [ -z "$entries" ]; then
    echo "FAIL: this machine has no deb entries in its apt sources to build the cases from" >&2
    exit 1
fi

# Writes into the copy of /etc/apt $2 the sources of the case $1.
write_sources() {
    local case=$1 etc=$2
    rm -f "$etc/sources.list"
    rm -rf "$etc/sources.list.d"
    mkdir "$etc/sources.list.d"
    case $case in
    classic) echo "$entries" >"$etc/sources.list" ;;
    deb822) echo "$entries" | as_deb822 >"$etc/sources.list.d/machine.sources" ;;
    none) ;;
    esac
}

failed=0
# case | the script's status | a line its output must hold
while IFS='|' read -r case want_status want_text; do
    etc=$work/$case/etc-apt
    mkdir -p "$work/$case"
    cp -a /etc/apt "$etc"
    write_sources "$case" "$etc"
    set +e
    unshare --mount sh -c 'mount --bind "$1" /etc/apt && shift && exec "$@"' sh \
        "$etc" "$root/scripts/allegro-source.sh" "$work/$case/allegro" >"$work/$case/out" 2>&1
    status=$?
    set -e
    problem=
    if [ "$status" -ne "$want_status" ]; then
        problem="status $status, expected $want_status"
    elif ! grep -qF "$want_text" "$work/$case/out"; then
        problem="its output has no line with '$want_text'"
    elif [ "$want_status" -eq 0 ] && [ ! -f "$work/$case/allegro/src/include/allegro.h" ]; then
        problem="no unpacked source in $work/$case/allegro/src"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: apt sources $case: $problem; it said:" >&2
        tail -n 30 "$work/$case/out" >&2
        failed=1
    else
        echo "ok: apt sources $case: status $status, '$want_text'"
    fi
done <<END
classic|0|$work/classic/allegro/src
deb822|0|$work/deb822/allegro/src
none|1|This machine has no apt sources
END
[ "$failed" -eq 0 ] || exit 1
echo "allegro-source.sh works with classic and deb822 apt sources"
