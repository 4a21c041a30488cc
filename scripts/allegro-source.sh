#!/usr/bin/env bash
# Allegro 4.4's original source, from Debian's own source package, unpacked
# afresh into FOLDER/src with a port's patches applied in the order given.
# Usage: scripts/allegro-source.sh FOLDER [PATCH...]
# Leaves the tarball in FOLDER (downloaded once and kept), the patched source
# in FOLDER/src, and prints that folder. Both ports build Allegro from it
# (scripts/windows.sh and scripts/web.sh).
#
# apt fetches the tarball with a private deb-src list made from this machine's
# apt sources, in either of apt's formats (the classic sources.list and
# sources.list.d/*.list, or deb822 sources.list.d/*.sources), under
# FOLDER/apt; the system's own lists are not touched. When the download
# fails, it says which lists it read and what apt said.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
read_options "$@"
read_at_least 1 "$@"
. scripts/lib/common.sh
dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift
tarball=$dir/allegro4.4_$allegro_version.orig.tar.gz

# Unpacks the tarball into $dir/src, applies the patches "$@" and prints the folder.
unpack() {
    local p
    rm -rf "$dir/src"
    mkdir -p "$dir/src"
    tar -xzf "$tarball" -C "$dir/src" --strip-components=1
    for p in "$@"; do
        patch -s -p1 -d "$dir/src" <"$p"
    done
    echo "$dir/src"
}

if [ -f "$tarball" ]; then
    unpack "$@"
    exit 0
fi

# Where this machine's apt reads its sources (/etc/apt/sources.list and
# /etc/apt/sources.list.d/ unless apt is told otherwise).
eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"
sourceparts=${sourceparts%/}

# Writes under $1 a deb-src entry for every deb entry of the machine's own
# apt sources, and fills read_lists with the files it read. Either format
# may be missing altogether: a pattern that matches nothing matches nothing.
read_lists=()
private_sources() {
    local apt=$1 f
    rm -rf "$apt/sources.list.d"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    shopt -s nullglob
    for f in "$sourcelist" "$sourceparts"/*.list; do
        [ -f "$f" ] || continue
        read_lists+=("$f")
        sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f" >>"$apt/sources.list"
    done
    for f in "$sourceparts"/*.sources; do
        read_lists+=("$f")
        sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
    done
    shopt -u nullglob
}

apt=$dir/apt
private_sources "$apt"
options=(-o "Dir::Etc::sourcelist=$apt/sources.list"
    -o "Dir::Etc::sourceparts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
    -o APT::Sandbox::User=root)
# A source without deb-src indexes only fails its own part; what counts is
# the tarball below. Only the original tarball is needed: Debian's own
# changes (.debian.tar.xz) are for its Linux packages and may not even be
# on the server, which apt reports as an error.
log=$dir/download.log
apt-get "${options[@]}" update >"$log" 2>&1 || true
(cd "$dir" && apt-get "${options[@]}" source --download-only allegro4.4) >>"$log" 2>&1 || true
if [ ! -f "$tarball" ]; then
    {
        echo "--- apt said ($log):"
        cat "$log"
        echo "---"
        echo "Could not download $(basename "$tarball") from Debian's source packages."
        if [ ${#read_lists[@]} -eq 0 ]; then
            echo "This machine has no apt sources: neither $sourcelist nor" \
                "$sourceparts/*.list or *.sources exists."
        else
            echo "Tried a deb-src entry for each deb entry of: ${read_lists[*]}"
        fi
        echo "(the private lists made from them are in $apt)"
    } >&2
    exit 1
fi
echo "Downloaded $(basename "$tarball") (apt's messages: $log)" >&2
unpack "$@"
