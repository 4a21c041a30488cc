#!/usr/bin/env bash
# Builds the game for 64-bit Windows on this Debian machine and runs its tests
# under Wine.
# Usage: scripts/windows.sh
# Leaves, in build-windows/, the portable kandrel-win64.zip (one folder,
# kandrel-<version>/, with kandrel.exe, a README.txt for players, one in each
# language of po/ (README.de.txt) and the licences), the per-user installer
# kandrel-<version>-setup.exe and SHA256SUMS for both. Everything it makes
# lives in build-windows/; run again, it reuses the Allegro, GoogleTest and
# Wine prefix it made before.
#
#  1. Allegro for Windows, from Debian's own source package
#     (scripts/allegro-source.sh fetches it and applies
#     windows/allegro-*.patch), built static into build-windows/deps, with a
#     pkg-config file so that the game's CMake finds it as on Linux
#     (scripts/lib/common.sh, shared with scripts/web.sh).
#  2. GoogleTest for Windows, from Debian's source of it (/usr/src/googletest).
#  3. The game and its headless tests, with windows/mingw64.cmake; kandrel.exe
#     carries its icon, version and manifest (windows/Resources.cmake), checked
#     by tests/windows/resources.sh.
#  4. The zip, and the installer from windows/kandrel.nsi (NSIS), each with a
#     README in every language of po/ (po4a), the installer's pages in those
#     languages too (windows/languages.py).
#  5. The tests under Wine, in a prefix of its own (build-windows/wine): the
#     engine, particle and game tests through CTest (each program's output
#     passed on by tests/windows/run-under-wine.sh, checked by
#     tests/windows/output-pipe.sh), then the real-window tests
#     (a native Linux program, built in build/) against the zip's kandrel.exe
#     and its icon on the window (tests/windows/window-icon.sh), then the
#     game played by keys while a screen reader's client of our own listens
#     (tests/windows/screen-reader.sh), then the installer in a fresh prefix
#     (tests/windows/installer.sh), then the zip's READMEs and the
#     installer's pages in every language (tests/windows/languages.sh).
#  6. Under Debian 13's Wine 10, in a Debian 13 root (scripts/lib/debian-root.sh,
#     tests/windows/wine10.sh; on Debian 13, where it stands): the real-window
#     tests again, and the game heard by a UI Automation client.
#
# The same sources give the same zip and installer, byte for byte, in any
# folder and at any time (scripts/reproducible.sh checks it): the linker and
# strip write SOURCE_DATE_EPOCH (scripts/source-date-epoch.sh) as the .exe's
# time stamp (and stamp_pe as the installer's), the compilers write the source
# folder as "." (the file names of assert messages, the debug information;
# Allegro's source and every build lie inside it), and the zip's entries get
# fixed modes, owner and times.
#
# Two switches, for scripts/reproducible.sh's second build:
#   KANDREL_WINDOWS_DEPS=<folder>  use the Allegro and GoogleTest that an earlier
#                                  run installed there instead of building them;
#   KANDREL_WINDOWS_TESTS=off      build the zip and the installer only: no
#                                  tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
read_options "$@"
. scripts/lib/common.sh
root=$PWD
out=$root/build-windows
deps=${KANDREL_WINDOWS_DEPS:-$out/deps}
tests=${KANDREL_WINDOWS_TESTS:-on}
jobs=$(nproc)
toolchain=$root/windows/mingw64.cmake
# The same sources build the same programs in any folder.
prefix_map="-ffile-prefix-map=$root=."

# dpkg-dev: the changelog's date; libarchive-tools: bsdtar, which makes the zip;
# xdotool: the keys of the screen reader's test; mmdebstrap and bubblewrap:
# the Debian 13 root; locales: the German locale that Wine shows its desktop
# in for the test of the display language (localedef); gettext and po4a: the
# installer's languages and the READMEs.
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 xvfb patch googletest \
    librsvg2-bin icoutils nsis python3 x11-utils dpkg-dev libarchive-tools xdotool \
    mmdebstrap bubblewrap locales gettext po4a
SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH
mkdir -p "$out" "$deps"

# Allegro's own CMake build, configured into $2 from the source $1.
configure_allegro() {
    cmake -S "$1" -B "$2" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DKANDREL_WINDOWS_DEPS="$deps" -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$prefix_map" \
        -DSHARED=OFF -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
        -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF
}

build_googletest() {
    local dir=$out/googletest
    rm -rf "$dir"
    cmake -S /usr/src/googletest -B "$dir" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DKANDREL_WINDOWS_DEPS="$deps" -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_GMOCK=OFF >"$dir.log"
    cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1 || { tail -n 30 "$dir.log"; exit 1; }
    cmake --install "$dir" >>"$dir.log"
}

compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
if [ -n "${KANDREL_WINDOWS_DEPS:-}" ]; then
    echo "=== Allegro and GoogleTest for Windows: from $deps"
else
    once "$deps/allegro.stamp" \
        "$(allegro_key "$compiler" "$prefix_map" windows/allegro-*.patch windows/allegro.pc.in \
            "$toolchain")" \
        "Allegro for Windows" \
        build_allegro "$out/allegro" configure_allegro windows/allegro.pc.in windows/allegro-*.patch
    once "$deps/googletest.stamp" \
        "$(dpkg-query -W -f='${Version}' googletest) $compiler $(sha256sum <"$toolchain")" \
        "GoogleTest for Windows" build_googletest
fi

echo "=== the game for Windows"
start=$SECONDS
cmake -S . -B "$out/project" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKANDREL_WINDOWS_DEPS="$deps" \
    -DKANDREL_WINEPREFIX="$out/wine" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANDREL_BENCH=OFF \
    -DKANDREL_TESTS="$tests" -DCMAKE_CXX_FLAGS="$prefix_map" >/dev/null
cmake --build "$out/project" -j "$jobs"
took "$start" "the game"
tests/windows/resources.sh "$out/project/game/kandrel.exe"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/project/CMakeCache.txt")

echo "=== the zip"
# Its files lie in one folder, so that unpacking it into a full Downloads
# folder gives the game a folder of its own.
top=kandrel-$version
stage=$out/zip/$top
rm -rf "$out/zip" "$out/kandrel-win64.zip" "$out/SHA256SUMS"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/kandrel.exe" "$out/project/game/kandrel.exe"
# Windows' own line ends.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
sed 's/$/\r/' windows/THIRD-PARTY.txt >"$stage/THIRD-PARTY.txt"
# The README in each language of po/, README.<language>.txt: beside the
# English one in a folder sorted by name, under the name its catalogue has
# (so a new language brings its own without a name to choose), po4a's
# translation of README.txt, every paragraph of it (-k 0: one that a
# catalogue lacks stays English, as the game's lines do). With a byte order
# mark, which every Notepad takes for UTF-8: without one, older editors on
# Windows may read the file in the ANSI code page, each umlaut as two letters.
readmes=(README.txt)
mkdir -p "$out/readmes"
for po in po/*.po; do
    [ -e "$po" ] || continue
    readme=README.$(basename "$po" .po).txt
    po4a-translate -f text -o markdown -M UTF-8 -L UTF-8 -k 0 -m windows/README.txt -p "$po" \
        -l "$out/readmes/$readme" >/dev/null
    {
        printf '\xef\xbb\xbf'
        sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$out/readmes/$readme"
    } >"$stage/$readme"
    readmes+=("$readme")
done
# Each entry's mode, owner and time are written out (an mtree list) rather than
# taken from the builder's umask, user and clock. TZ: a zip's entry times are
# in local time.
{
    echo "#mtree"
    echo "$top type=dir mode=0755 uid=0 gid=0 time=$SOURCE_DATE_EPOCH"
    echo "$top/kandrel.exe type=file mode=0755 uid=0 gid=0 time=$SOURCE_DATE_EPOCH"
    for file in "${readmes[@]}" LICENSE.txt THIRD-PARTY.txt; do
        echo "$top/$file type=file mode=0644 uid=0 gid=0 time=$SOURCE_DATE_EPOCH"
    done
} | (cd "$out/zip" && TZ=UTC bsdtar --format zip -cf "$out/kandrel-win64.zip" @-)
# The window tests play the game as it comes out of the zip: one folder and
# nothing beside it.
rm -rf "$out/unzipped"
mkdir -p "$out/unzipped"
(cd "$out/unzipped" && cmake -E tar xf "$out/kandrel-win64.zip")
unzipped=$(cd "$out/unzipped" && find . -mindepth 1 | LC_ALL=C sort)
expected=$(printf './%s\n' "$top" "$top/LICENSE.txt" "${readmes[@]/#/$top/}" \
    "$top/THIRD-PARTY.txt" "$top/kandrel.exe" | LC_ALL=C sort)
[ "$unzipped" = "$expected" ] ||
    { printf 'FAIL: the zip holds\n%s\nnot\n%s\n' "$unzipped" "$expected" >&2; exit 1; }
tests/scripts/shipped-licence.sh "$out/unzipped/$top" Allegro giftware MinGW-w64 \
    "GCC Runtime Library Exception"
game=$out/unzipped/$top/kandrel.exe

echo "=== the installer"
start=$SECONDS
# Sets the time stamp in the PE header of the program $1 to SOURCE_DATE_EPOCH.
# makensis leaves there its stub's, the day Debian built NSIS; the installer's
# own integrity check does not cover it (an installer so stamped installs under
# Wine, one with a changed byte in its data does not).
stamp_pe() {
    local header magic bytes t=$SOURCE_DATE_EPOCH
    header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    magic=$(dd if="$1" bs=1 skip="$header" count=4 status=none | od -An -c | tr -d ' ')
    [ "$magic" = 'PE\0\0' ] || { echo "$1 is not a PE program" >&2; exit 1; }
    bytes=$(printf '\\x%02x' $((t & 255)) $((t >> 8 & 255)) $((t >> 16 & 255)) \
        $((t >> 24 & 255)))
    printf "$bytes" | dd of="$1" bs=1 seek=$((header + 8)) conv=notrunc status=none
}
# The installer's languages beyond English: NSIS's pages, our words and the
# README of each catalogue in po/.
nsisdir=$(makensis -HDRINFO | tr ' ,' '\n\n' | sed -n 's/^NSISDIR=//p')
tests/windows/languages_test.sh
mapfile -t catalogues < <(LC_ALL=C ls po/*.po 2>/dev/null)
windows/languages.py "$out/languages.nsh" "$nsisdir" windows/installer.nsh "${catalogues[@]}"
# Writes the installer of version $1 to $2, with the zip's files.
# The copyright line is the package's, as in kandrel.exe.
installer() {
    mkdir -p "$(dirname "$2")"
    makensis -V2 -WX "-DVERSION=$1" "-DOUTFILE=$2" "-DSTAGE=$stage" \
        "-DICON=$out/project/game/kandrel.ico" "-DLANGUAGES=$out/languages.nsh" \
        "-DCOPYRIGHT=Copyright $(sed -n '0,/^Copyright: /s/^Copyright: //p' packaging/copyright)" \
        windows/kandrel.nsi
    stamp_pe "$2"
}
setup=$out/kandrel-$version-setup.exe
installer "$version" "$setup"
took "$start" "the installer"

# The checksums a player checks a download against: sha256sum -c SHA256SUMS.
(cd "$out" && sha256sum kandrel-win64.zip "$(basename "$setup")" >SHA256SUMS)

if [ "$tests" = off ]; then
    echo "Wrote $out/kandrel-win64.zip, $setup and SHA256SUMS (tests left out)"
    exit 0
fi

# Wine in a prefix of our own, made once. The gdi renderer: Direct3D over
# OpenGL would cost about a core under Xvfb.
export WINEPREFIX=$out/wine WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/kandrel-ready" ]; then
    echo "=== a Wine prefix"
    start=$SECONDS
    rm -rf "$WINEPREFIX"
    # No dialogs offering Wine's .NET and browser parts.
    env -u DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" wine cmd /c exit </dev/null >/dev/null 2>&1
    env -u DISPLAY wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f \
        </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/kandrel-ready"
    took "$start" "the prefix"
fi

# Wine's services start with the first program and inherit its output; started
# here first, they do not hold CTest's pipes open. -p20: the server stays 20 s
# after the last program, so that every test does not start it anew. One that
# still runs from the step before is kept.
start_wine() {
    wineserver -p20 </dev/null >/dev/null 2>&1 || true
    env -u DISPLAY wine cmd /c exit </dev/null >/dev/null 2>&1
}

# The window tests' server: none left from CTest, and no program in it yet.
# Wine's desktop process comes up with the first program of a new server, even
# one that opens no window (later programs bring it up only with a window); it
# takes that program's DISPLAY and stays a few seconds after its last window.
# Brought up by `wine cmd` with no display, as in start_wine, it makes every
# game started in those seconds fail at once ("no driver could be loaded"; the
# game ends before its window appears). That was every start whenever the
# native build below outlasted the CTest server's 20 s, as on a fresh clone.
# Here the first game brings up the desktop itself, on the test's own X server.
start_wine_for_windows() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w
    wineserver -p20 </dev/null >/dev/null 2>&1
}

echo "=== Windows tests under Wine"
start=$SECONDS
# A test ends with its program, though the program brings up Wine's desktop.
tests/windows/output-pipe.sh "$out/project"
start_wine
(cd "$out/project" && env -u DISPLAY ctest --output-on-failure -j "$jobs")
took "$start" "the tests under Wine"

echo "=== the game's window under Wine"
start=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target window_tests engine_reply
start_wine_for_windows
KANDREL_GAME_COMMAND="$(command -v wine) $game" build/tests/window/window_tests \
    --gtest_filter='RealWindow.*:KeysOnly.*'
took "$start" "the window tests under Wine"
start=$SECONDS
tests/windows/window-icon.sh "$game"
took "$start" "the window's icon under Wine"
start=$SECONDS
tests/windows/screen-reader.sh "$game" \
    "$out/project/tests/windows/reader_client.exe" build/tests/web/engine_reply
took "$start" "the game heard by a screen reader under Wine"

echo "=== the installer under Wine"
start=$SECONDS
# The same game in an installer of an older version, to install over.
installer 0.0.1 "$out/tests/kandrel-0.0.1-setup.exe"
WINEPREFIX=$out/wine-installer tests/windows/installer.sh "$setup" \
    "$out/tests/kandrel-0.0.1-setup.exe" "$game" build/tests/window/window_tests
took "$start" "the installer under Wine"
start=$SECONDS
WINEPREFIX=$out/wine-languages tests/windows/languages.sh "$setup" "$out/unzipped/$top" \
    "$out/project/tests/windows/window_texts.exe"
took "$start" "the zip and the installer in every language"

echo "=== under Debian 13's Wine 10"
start=$SECONDS
tests/windows/wine10.sh "$game" "$out/project/tests/windows/reader_client.exe" \
    build/tests/web/engine_reply build/tests/window/window_tests
took "$start" "the tests under Wine 10"

echo "Wrote $out/kandrel-win64.zip and $setup"
