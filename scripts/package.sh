#!/usr/bin/env bash
# Makes the Debian package: a build with Debian's hardening flags in build-deb
# of its own (the developer builds keep their flags), then CPack's DEB
# generator. Leaves dist/kandrel_<version>_amd64.deb and dist/SHA256SUMS.
# Usage: scripts/package.sh
#
# The same sources give the same .deb, byte for byte, wherever and whenever
# they are built (scripts/reproducible.sh checks it): every time in it (file
# times, the ar members', the gzip headers) is SOURCE_DATE_EPOCH, which CPack
# honours; dpkg-buildflags maps the source folder to "." in the program; and
# umask 022, because CPack gives the folders of the package's tree and the
# .deb's own members the modes that the umask leaves.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
read_options "$@"
# What packaging needs beyond the developer set: dpkg-buildflags and
# dpkg-shlibdeps, rsvg-convert for the icons, file for CPack's look at the program.
# msgfmt and po4a for the translated desktop entry, metadata and manual pages.
scripts/install-deps.sh dpkg-dev librsvg2-bin file gettext po4a
umask 022
SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

# hardening=+all adds fortify and bind now to the default PIE, stack protector and RELRO.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Build type None: the flags are exactly Debian's, and asserts stay on as in every build.
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=None -DKANDREL_PACKAGE=ON \
    -DKANDREL_TESTS=OFF -DKANDREL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-deb -j "$(nproc)"
(cd build-deb && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$PWD/../dist" >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-deb/CMakeCache.txt)
deb=kandrel_${version}_amd64.deb

# Prints the header of an ar member for the file $1, and the file, padded to
# an even length: the name, the time, owner and group 0, mode 100644, the size.
ar_member() {
    local size
    size=$(stat -c %s "$1")
    printf '%-16s%-12s%-6s%-6s%-8s%-10s`\n' \
        "$(basename "$1")" "$SOURCE_DATE_EPOCH" 0 0 100644 "$size"
    cat "$1"
    [ $((size % 2)) -eq 0 ] || printf '\n'
}

# CPack's Installed-Size adds up the sizes that the file system gives every
# entry, folders too: ext4 gives a folder 4096 bytes and tmpfs far less, so
# the same files made 201 KiB in a build on one and 126 on the other. The
# field is counted again here as dpkg-gencontrol counts it (each file's size
# in KiB, rounded up, and 1 for each folder or link), and the .deb is put
# together again with the same members in the same order and the same times.
set_installed_size() {
    local deb=$1 work size m
    work=$(mktemp -d)
    dpkg-deb -x "$deb" "$work/tree"
    size=$(find "$work/tree" -mindepth 1 -printf '%y %s\n' |
        awk '$1 == "f" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib }')
    mkdir "$work/control"
    ar p "$deb" control.tar.gz | tar -xz -C "$work/control"
    ar p "$deb" control.tar.gz | tar -tz >"$work/members"
    sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$work/control/control"
    tar -C "$work/control" -c --no-recursion -T "$work/members" --owner=0 --group=0 \
        --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" | gzip -9n >"$work/control.tar.gz"
    ar p "$deb" debian-binary >"$work/debian-binary"
    ar p "$deb" data.tar.gz >"$work/data.tar.gz"
    {
        printf '!<arch>\n'
        for m in debian-binary control.tar.gz data.tar.gz; do
            ar_member "$work/$m"
        done
    } >"$deb.new"
    mv "$deb.new" "$deb"
    rm -rf "$work"
}
set_installed_size "dist/$deb"
# The checksum a user checks a download against: sha256sum -c SHA256SUMS.
(cd dist && sha256sum "$deb" >SHA256SUMS)
echo "Made dist/$deb and dist/SHA256SUMS"
