#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite three times:
# a plain build, one under AddressSanitizer + UndefinedBehaviorSanitizer and one
# under ThreadSanitizer, each in a build directory of its own. Then the Debian
# package, the download of Allegro's source under both formats of apt sources,
# the Windows build, the page for the browser, and the check that all three
# are reproducible. Each stage ends with a line that says how long it took.
# Usage: scripts/test.sh [--on debian-13] [--quick | --only STAGE]
#   scripts/test.sh                every stage, in this order: plain, asan,
#                                  tsan, package, apt-sources, windows, web,
#                                  reproducible
#   scripts/test.sh --quick        the plain build and its suite, window and
#                                  screen-reader tests included (--only plain)
#   scripts/test.sh --only STAGE   that one stage, e.g. --only web
#   scripts/test.sh --on debian-13 the same, from a clone of this commit in a
#                                  fresh Debian 13 root (scripts/lib/test-on.sh);
#                                  the options after it are passed on
# Leaves build/, build-asan/, build-tsan/, build-deb/, dist/, build-windows/,
# build-web/ and build-reproducible/ (with --only, the stage's own of them; the
# package, windows and web stages also build a test helper in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" != --on ] || exec bash scripts/lib/test-on.sh "${@:2}"
. scripts/lib/options.sh
known_options="--quick --only --on"
read_options "$@"
stages="plain asan tsan package apt-sources windows web reproducible"
only=
while [ $# -gt 0 ]; do
    case $1 in
    --quick) only=plain ;;
    --on)
        echo "test.sh: --on comes first: scripts/test.sh --on debian-13 [OPTION...]" >&2
        exit 2
        ;;
    --only)
        only=${2:-}
        case " $stages " in
        *" ${only:-none} "*) ;;
        *)
            echo "test.sh: --only takes one of: $stages" >&2
            exit 2
            ;;
        esac
        shift
        ;;
    *)
        usage >&2
        exit 2
        ;;
    esac
    shift
done

jobs=$(nproc)
# Runs the stage named $1, the command "${@:2}", unless another stage was asked for.
stage() {
    local name=$1 start=$SECONDS
    shift
    [ -z "$only" ] || [ "$only" = "$name" ] || return 0
    "$@"
    echo "=== stage $name: $((SECONDS - start)) s"
}

# Builds the suite into the folder $1 (with the CMake options "${@:2}") and runs it.
suite() {
    local dir=$1
    shift
    echo "=== $dir"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

# weston and XWayland: the window tests also play the game in a Wayland session.
# The rest is a screen reader's desktop for tests/a11y: Orca, the accessibility
# bus, speech-dispatcher with eSpeak NG, xdotool for the keys, and dbus-launch,
# which a game must not start where no session bus runs.
suite_deps() {
    scripts/install-deps.sh weston xwayland xdotool --no-recommends orca at-spi2-core \
        python3-pyatspi speech-dispatcher speech-dispatcher-espeak-ng espeak-ng dbus-x11
}
case $only in
"" | plain | asan | tsan) suite_deps ;;
esac

stage plain suite build
stage asan suite build-asan -DKANDREL_SANITIZE=address -DKANDREL_BENCH=OFF
stage tsan suite build-tsan -DKANDREL_SANITIZE=thread -DKANDREL_BENCH=OFF
# The Debian package: made, checked, unpacked and played once.
stage package bash tests/package/check.sh
# Allegro's source downloads with only classic or only deb822 apt sources (as root).
stage apt-sources tests/scripts/apt-sources.sh
stage windows scripts/windows.sh
stage web scripts/web.sh
# A second build elsewhere gives the same bytes.
stage reproducible scripts/reproducible.sh
