#!/usr/bin/env bash
# Makes the Debian package: a build with Debian's hardening flags in build-deb
# of its own (the developer builds keep their flags), then CPack's DEB
# generator. Leaves dist/kandrel_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
# What packaging needs beyond the developer set: dpkg-buildflags and
# dpkg-shlibdeps, rsvg-convert for the icons, file for CPack's look at the program.
scripts/install-deps.sh dpkg-dev librsvg2-bin file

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
echo "Made dist/kandrel_${version}_amd64.deb"
