#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
# Usage: scripts/play.sh
# Leaves the build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
read_options "$@"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kandrel
if [ -z "${DISPLAY:-}" ]; then
    echo "Built build/game/kandrel; it needs a display (DISPLAY is not set)." >&2
    exit 1
fi
exec build/game/kandrel
