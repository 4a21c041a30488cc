#!/usr/bin/env bash
# Prints SOURCE_DATE_EPOCH, the one time that every artifact carries (file
# times in the .deb and the zip, gzip headers, the .exe time stamps): the date
# of the newest entry in packaging/changelog, as dpkg-buildpackage takes it.
# The changelog rather than the last commit: it is part of the source itself,
# so a rebase, a cherry-pick or a tree without .git (a source tarball) builds
# the same bytes; a commit's time is not in the source. A SOURCE_DATE_EPOCH the
# caller already set wins, as the reproducible-builds convention asks (the
# published SHA256SUMS are for the changelog's date). Needs dpkg-dev.
# Usage: scripts/source-date-epoch.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
read_options "$@"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
else
    dpkg-parsechangelog -l packaging/changelog -S Timestamp
fi
