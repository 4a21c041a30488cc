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
scripts/install-deps.sh dpkg-dev librsvg2-bin file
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
# The checksum a user checks a download against: sha256sum -c SHA256SUMS.
(cd dist && sha256sum "$deb" >SHA256SUMS)
echo "Made dist/$deb and dist/SHA256SUMS"
