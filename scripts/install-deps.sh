#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing the game need,
# and only those that are missing. Works as root or through sudo.
set -euo pipefail

packages=(cmake g++ make pkg-config
    liballegro4-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb libx11-dev libxtst-dev desktop-file-utils x11-utils)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo)
else
    echo "Kandrel needs these Debian packages: ${missing[*]}" >&2
    echo "Installing them takes root. Run this again as root or with sudo, or install them:" >&2
    echo "    apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
