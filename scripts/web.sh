#!/usr/bin/env bash
# Builds the game for the browser and leaves the page in build-web/:
# index.html, page.js, announce.js, its service worker sw.js, the manifest
# kandrel.webmanifest with the icons kandrel.svg, kandrel-192.png and
# kandrel-512.png, the page's catalogue of each po/LANG.po
# (catalogue-LANG.js), the game (kandrel.js, kandrel.wasm), the licences
# LICENSE.txt and THIRD-PARTY.txt, their .gz and .br copies, and SHA256SUMS
# for them all. Then plays it in headless Chromium, in headless Firefox ESR
# and in WebKitGTK's MiniBrowser on a private Xvfb (tests/web/).
# Usage: scripts/web.sh [--serve]
#   scripts/web.sh           build and test
#   scripts/web.sh --serve   build, then serve build-web/ on localhost
# Everything it makes lives in build-web/; run again, it reuses the Allegro it
# built before and writes the page's files afresh.
#
#  1. Allegro from Debian's own source package (scripts/allegro-source.sh
#     fetches it), with our browser drivers (web/allegro/), built with
#     Debian's Emscripten into build-web/deps with a pkg-config file, so that
#     the game's CMake finds it as on Linux (scripts/lib/common.sh, shared
#     with scripts/windows.sh).
#  2. The game with web/emscripten.cmake (web/Web.cmake has its link
#     options): without threads, on the page's own thread, so that it plays
#     in any page of any browser, in a frame of another site too.
#  3. The page: web/index.html, web/page.js (with the languages that
#     web/Web.cmake wrote in) and its catalogues, web/announce.js, the manifest
#     and the game's icons beside the program, the licences (LICENSE,
#     web/THIRD-PARTY.txt), and the service worker (web/sw.js, stamped with the
#     files' checksums by web/stamp-sw.mjs); the compressed copies that
#     web/serve.mjs sends.
#  4. The tests: Debian's Chromium driven by playwright-core, its Firefox ESR
#     by puppeteer-core over WebDriver BiDi, and its WebKitGTK through
#     WebKitWebDriver (tests/web/), against the engine's own replies from a
#     native helper built in build/; then the page played by X keys with a
#     real Orca listening, in Firefox ESR and Chromium at once, in English
#     and then in German (tests/a11y/orca_page_test.sh).
#
# The same sources give the same page, byte for byte, in any folder and at any
# time (scripts/reproducible.sh checks it): the compilers write the source
# folder as ".".
#
# Switches, for scripts/reproducible.sh's second build:
#   KANDREL_WEB_DEPS=<folder>  use the Allegro that an earlier run installed
#                              there instead of building it;
#   KANDREL_WEB_TESTS=off      build the page only: no tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
known_options="--serve"
read_options "$@"
. scripts/lib/common.sh
root=$PWD
out=$root/build-web
deps=${KANDREL_WEB_DEPS:-$out/deps}
tests=${KANDREL_WEB_TESTS:-on}
serve=off
[ "${1:-}" != --serve ] || serve=on
jobs=$(nproc)
toolchain=$root/web/emscripten.cmake
# The same sources build the same programs in any folder.
prefix_map="-ffile-prefix-map=$root=."

# Debian 13 packages npm apart from nodejs; a node that brings its own npm
# needs none.
node_packages=(nodejs)
command -v npm >/dev/null || node_packages+=(npm)
# locales holds the German locale that WebKitGTK's test makes for itself.
scripts/install-deps.sh emscripten "${node_packages[@]}" chromium firefox-esr webkit2gtk-driver \
    xvfb librsvg2-bin brotli python3 xdotool locales --no-recommends orca at-spi2-core \
    python3-pyatspi speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
# Debian's Emscripten runs its JavaScript tools under this node, which does
# not look in Debian's own module folder by itself.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$out" "$deps"
# What the page's two builds of old left (the program has one build now).
rm -rf "$out/deps-nothreads" "$out/allegro-nothreads" "$out/project-nothreads"

# Allegro with our drivers (web/allegro/CMakeLists.txt), configured into $2
# from the source $1, into $deps.
configure_allegro() {
    cmake -S web/allegro -B "$2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DALLEGRO_SOURCE="$1" -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$prefix_map"
}

if [ -n "${KANDREL_WEB_DEPS:-}" ]; then
    echo "=== Allegro for the browser: from $deps"
else
    once "$deps/allegro.stamp" \
        "$(allegro_key "$(emcc -dumpversion)" "$prefix_map" web/allegro/* web/allegro.pc.in \
            "$toolchain")" \
        "Allegro for the browser" \
        build_allegro "$out/allegro" configure_allegro web/allegro.pc.in
fi
echo "=== the game for the browser"
start=$SECONDS
# Optimised, without debug information (it would go into the wasm), and with
# the asserts that every build of the game keeps.
cmake -S . -B "$out/project" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKANDREL_WEB_DEPS="$deps" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DKANDREL_TESTS=OFF \
    -DKANDREL_BENCH=OFF -DCMAKE_CXX_FLAGS="$prefix_map" >/dev/null
cmake --build "$out/project" -j "$jobs" --target kandrel page
took "$start" "the game"

echo "=== the page"
# From an empty page: a file left by an earlier run would hide a copy step
# that this one missed. The folders beside it (Allegro, the game's build,
# the tests' npm packages) stay.
find "$out" -maxdepth 1 -type f -delete
# The page's files, which its service worker (sw.js) keeps for playing offline.
site=(index.html page.js announce.js kandrel.webmanifest kandrel.svg kandrel-192.png
    kandrel-512.png kandrel.js kandrel.wasm LICENSE.txt THIRD-PARTY.txt)
# The page's scripts go without their lines of comment, which are for whoever
# reads web/ and would be a twentieth of a first visit's bytes.
without_comments() {
    sed -E '/^[[:space:]]*\/\//d' "$1" >"$2"
}
cp web/index.html web/kandrel.webmanifest game/kandrel.svg "$out/"
without_comments web/announce.js "$out/announce.js"
# page.js with its languages, and the catalogue of each (web/Web.cmake).
without_comments "$out/project/page/page.js" "$out/page.js"
for po in po/*.po; do
    [ -e "$po" ] || continue
    catalogue=catalogue-$(basename "$po" .po).js
    cp "$out/project/page/$catalogue" "$out/"
    site+=("$catalogue")
done
cp LICENSE "$out/LICENSE.txt"
cp web/THIRD-PARTY.txt "$out/"
tests/scripts/shipped-licence.sh "$out" Allegro giftware Emscripten
cp "$out/project/game/kandrel.js" "$out/project/game/kandrel.wasm" "$out/"
# The icons that the page's manifest names, drawn from the one SVG.
for size in 192 512; do
    rsvg-convert -w "$size" -h "$size" -o "$out/kandrel-$size.png" game/kandrel.svg
done
# The worker names the build by the files' checksums: a new build is a new sw.js.
node web/stamp-sw.mjs "$out" "${site[@]}"
without_comments "$out/sw.js" "$out/sw.js.commented"
mv "$out/sw.js.commented" "$out/sw.js"
site+=(sw.js)
# Compressed once here, as web/serve.mjs sends them to a browser that takes
# them: gzip without a name or time stamp (-n), brotli at its best.
compressed=()
for f in "${site[@]}"; do
    case $f in *.png) continue ;; esac
    gzip -9n -c "$out/$f" >"$out/$f.gz"
    brotli -q 11 -f -o "$out/$f.br" "$out/$f"
    compressed+=("$f.gz" "$f.br")
done
(cd "$out" && sha256sum "${site[@]}" "${compressed[@]}" >SHA256SUMS)
# What a player downloads, as it comes and as the server sends it.
for f in "${site[@]}"; do
    sizes="$f: $(stat -c %s "$out/$f") bytes"
    [ ! -e "$out/$f.br" ] ||
        sizes+=", $(stat -c %s "$out/$f.gz") gzipped, $(stat -c %s "$out/$f.br") with brotli"
    echo "$sizes"
done

if [ "$serve" = on ]; then
    echo "Serving build-web/; Ctrl-C ends it."
    exec node web/serve.mjs "$out" "${KANDREL_WEB_PORT:-8080}"
fi
if [ "$tests" = off ]; then
    echo "Wrote the page to $out (tests left out)"
    exit 0
fi

echo "=== the page's tests in Chromium"
start=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target engine_reply
# playwright-core and puppeteer-core as package-lock.json pins them; they
# drive Debian's Chromium and Firefox and download no browser.
npm=$out/npm
mkdir -p "$npm"
cp tests/web/package.json tests/web/package-lock.json "$npm/"
(cd "$npm" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
KANDREL_SITE=$out KANDREL_ENGINE_REPLY=$root/build/tests/web/engine_reply \
    NODE_PATH=$npm/node_modules node --test --test-timeout=300000 tests/web/page.test.cjs \
    tests/web/speech.test.cjs tests/web/host.test.cjs
took "$start" "the page's tests"

echo "=== the page's tests in Firefox ESR and WebKitGTK"
start=$SECONDS
KANDREL_SITE=$out KANDREL_ENGINE_REPLY=$root/build/tests/web/engine_reply \
    NODE_PATH=$npm/node_modules node --test --test-timeout=300000 tests/web/firefox.test.cjs \
    tests/web/webkit.test.cjs
took "$start" "the page's tests in Firefox ESR and WebKitGTK"

echo "=== the page played with Orca in Firefox ESR and Chromium, in English and in German"
start=$SECONDS
# Each browser with an Orca of its own, as a user of its own, both at once;
# then both again asking for German.
orca_failed=0
orca_logs=$(mktemp -d)
for language in en de; do
    orca_runs=()
    for browser in firefox-esr chromium; do
        tests/a11y/orca_page_test.sh "$browser" "$out" "$root/build/tests/web/engine_reply" \
            "$language" >"$orca_logs/$browser.txt" 2>&1 &
        orca_runs+=($!)
    done
    for i in 0 1; do
        status=0
        wait "${orca_runs[i]}" || status=$?
        browser=$([ "$i" -eq 0 ] && echo firefox-esr || echo chromium)
        echo "--- Orca in $browser, the browser asking for $language:"
        cat "$orca_logs/$browser.txt"
        # 77: the screen reader's stack is not installed here.
        [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || orca_failed=1
    done
done
rm -rf "$orca_logs"
[ "$orca_failed" -eq 0 ] || { echo "web: the page failed with Orca" >&2; exit 1; }
took "$start" "the page with Orca"
echo "Wrote the page to $out"
