#!/usr/bin/env bash
# Allegro 4.4's original source, from Debian's own source package, unpacked
# afresh into FOLDER/src with a port's patches applied in the order given; prints
# that folder. Both ports build Allegro from it: scripts/windows.sh and
# scripts/web.sh.
#   scripts/allegro-source.sh FOLDER [PATCH...]
# The tarball is downloaded into FOLDER once and kept. apt fetches it with a
# private deb-src list made from this machine's apt sources, under FOLDER/apt;
# the system's own lists are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift
version=4.4.3.1
tarball=$dir/allegro4.4_$version.orig.tar.gz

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

# A deb-src entry for every deb entry of the machine's own apt sources, in both
# of apt's formats, under $1.
private_sources() {
    local dir=$1 f
    rm -rf "$dir/sources.list.d"
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
    : >"$dir/sources.list"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] &&
            sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f" >>"$dir/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] &&
            sed 's/^Types:.*/Types: deb-src/' "$f" >"$dir/sources.list.d/$(basename "$f")"
    done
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
    cat "$log" >&2
    echo "Could not download $(basename "$tarball") from Debian's source packages" >&2
    exit 1
fi
echo "Downloaded $(basename "$tarball") (apt's messages: $log)" >&2
unpack "$@"
