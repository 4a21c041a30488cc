#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing the game need,
# and only those that are missing. Works as root or through sudo.
# Usage: scripts/install-deps.sh [PKG...] [--no-recommends PKG...]
# The packages after --no-recommends come without the packages they recommend:
# diffoscope-minimal's would be about 900 more, ffmpeg, R and a JDK among them.
set -euo pipefail
. "$(dirname "$0")/lib/options.sh"
known_options="--no-recommends"
read_options "$@"

# ATK and its AT-SPI bridge: the game's lines for a screen reader on Linux;
# gettext's tools make the catalogues of the game's lines (msgfmt) and keep
# them in step with the sources (scripts/po.sh).
packages=(cmake g++ make pkg-config gettext
    liballegro4-dev libatk1.0-dev libatk-bridge2.0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb libx11-dev libxtst-dev desktop-file-utils x11-utils x11-xserver-utils)
bare=()
while [ $# -gt 0 ]; do
    if [ "$1" = --no-recommends ]; then
        shift
        bare+=("$@")
        break
    fi
    packages+=("$1")
    shift
done

# Prints the packages of "$@" that are not installed.
not_installed() {
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$p"
        fi
    done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_bare < <(not_installed "${bare[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_bare[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo)
else
    echo "Kandrel needs these Debian packages: ${missing[*]} ${missing_bare[*]}" >&2
    echo "Installing them takes root. Run this again as root or with sudo, or install them:" >&2
    [ ${#missing[@]} -eq 0 ] || echo "    apt-get install ${missing[*]}" >&2
    [ ${#missing_bare[@]} -eq 0 ] ||
        echo "    apt-get install --no-install-recommends ${missing_bare[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]} ${missing_bare[*]}"
"${as_root[@]}" apt-get update -qq
install=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq)
[ ${#missing[@]} -eq 0 ] || "${install[@]}" "${missing[@]}"
[ ${#missing_bare[@]} -eq 0 ] || "${install[@]}" --no-install-recommends "${missing_bare[@]}"
