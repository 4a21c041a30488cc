#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite three times:
# a plain build, one under AddressSanitizer + UndefinedBehaviorSanitizer and one
# under ThreadSanitizer, each in a build directory of its own. Then the Debian
# package, the download of Allegro's source under both formats of apt sources,
# the Windows build, the page for the browser, and the check that all three
# are reproducible.
# With --on debian-13 first, it runs the same in a fresh Debian 13 root from a
# clone of this commit instead, the other options passed on (scripts/lib/test-on.sh).
# Usage: scripts/test.sh
# Leaves build/, build-asan/, build-tsan/, build-deb/, dist/, build-windows/,
# build-web/ and build-reproducible/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" != --on ] || exec bash scripts/lib/test-on.sh "${@:2}"
. scripts/lib/options.sh
read_options "$@"
# weston and XWayland: the window tests also play the game in a Wayland session.
# The rest is a screen reader's desktop for tests/a11y: Orca, the accessibility
# bus, speech-dispatcher with eSpeak NG, xdotool for the keys, and dbus-launch,
# which a game must not start where no session bus runs.
scripts/install-deps.sh weston xwayland xdotool --no-recommends orca at-spi2-core \
    python3-pyatspi speech-dispatcher speech-dispatcher-espeak-ng espeak-ng dbus-x11

jobs=$(nproc)
suite() {
    local dir=$1
    shift
    echo "=== $dir"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

suite build
suite build-asan -DKANDREL_SANITIZE=address -DKANDREL_BENCH=OFF
suite build-tsan -DKANDREL_SANITIZE=thread -DKANDREL_BENCH=OFF
bash tests/package/check.sh # the Debian package: made, checked, unpacked and played once
# Allegro's source downloads with only classic or only deb822 apt sources (as root).
tests/scripts/apt-sources.sh
scripts/windows.sh
scripts/web.sh
scripts/reproducible.sh # a second build elsewhere gives the same bytes
