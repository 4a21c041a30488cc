#!/usr/bin/env bash
# Makes the README's pictures from the real game: builds kandrel and the window
# test harness, plays a few moves on a private Xvfb (no display of yours is
# touched) and writes docs/screenshot-playing.png and docs/screenshot-result.png,
# each the whole 560 x 480 window. BUILD_DIR picks the build directory (build).
# Usage: scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
read_options "$@"
build=${BUILD_DIR:-build}
scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target kandrel window_shots
mkdir -p docs
"$build"/tests/window/window_shots docs
echo "Wrote docs/screenshot-playing.png and docs/screenshot-result.png"
