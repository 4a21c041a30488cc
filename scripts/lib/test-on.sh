#!/usr/bin/env bash
# The whole test command on a fresh machine of another Debian release, as a
# new user of that release runs it: scripts/test.sh --on debian-13 hands over
# to this script with "debian-13" and any options after it.
# Usage: scripts/lib/test-on.sh debian-13 [OPTION...]
# A fresh Debian 13 root (scripts/lib/debian-root.sh: made once, kept for a
# week) gets a clone of this repository's commit, made for this run alone in
# a folder under /var/tmp, and runs scripts/test.sh OPTION... in it, as root,
# on a throw-away overlay: the test command installs there what it needs
# itself. Changes that are not committed are not in the clone. The clone is
# removed at the end; the root and the packages apt downloaded are kept
# beside each other in ~/.cache/kandrel-roots ($KANDREL_ROOTS), so that the
# next run downloads nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
# The options after the release are scripts/test.sh's, which reads them there.
case ${1:-} in -h | --help) usage; exit 0 ;; esac
. scripts/lib/debian-root.sh

case ${1:-} in
debian-13) release=13 ;;
*)
    echo "test-on: give the machine to test on: --on debian-13 (got '${1:-}')" >&2
    exit 2
    ;;
esac
shift
start=$SECONDS
root=$(debian_root "$release")
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "test-on: changes that are not committed stay out of the test on Debian $release" >&2
clones=/var/tmp
clone_dir=$(mktemp -d "$clones/kandrel-debian-$release.XXXXXX")
trap 'rm -rf "$clone_dir"' EXIT
git clone --quiet --no-hardlinks "$PWD" "$clone_dir/kandrel"
git -C "$clone_dir/kandrel" checkout --quiet --detach "$commit"
echo "=== scripts/test.sh${*:+ $*} on Debian $release, commit ${commit:0:7}, in $clone_dir/kandrel"
status=0
in_debian_root "$root" "$clone_dir/kandrel" bash scripts/test.sh "$@" || status=$?
echo "--- scripts/test.sh on Debian $release: status $status after $((SECONDS - start)) s"
exit "$status"
