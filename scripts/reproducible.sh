#!/usr/bin/env bash
# Checks that what we ship is reproducible: the same sources give the same
# bytes. Builds every artifact a second time, from a clone of this tree (HEAD,
# its uncommitted changes and new files) in another folder, with another umask
# and time zone and minutes later, and compares the two builds byte for byte:
# the files that dist/SHA256SUMS, build-windows/SHA256SUMS and
# build-web/SHA256SUMS list, those three files, and the kandrel.exe inside the
# zip. For a file that differs it prints the start of diffoscope's report (all
# of it goes to build-reproducible/) and fails; it fails too if either build's
# folder shows up inside an artifact. The second build's whole log is kept in
# build-reproducible/second-build.log.
# Usage: scripts/reproducible.sh
#
# The first build is this tree's own dist/, build-windows/ and build-web/,
# brought up to date here: after scripts/test.sh there is nothing left to
# build; in a fresh clone this makes it whole. The second build reuses the
# first one's Allegro and GoogleTest for Windows and its Allegro for the
# browser, and runs no tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
read_options "$@"
root=$PWD
start=$SECONDS
# diffoscope looks inside the files that differ: a .deb (python3-debian), a zip
# (unzip), PE and ELF programs (objdump and readelf), tar and ar members
# (bsdtar), anything else as hex (xxd). Without recommends: diffoscope-minimal's
# are about 900 packages.
scripts/install-deps.sh --no-recommends diffoscope-minimal python3-debian unzip binutils \
    libarchive-tools xxd

echo "=== reproducible: the first build, in $root"
scripts/package.sh >/dev/null
KANDREL_WINDOWS_TESTS=off scripts/windows.sh >/dev/null
KANDREL_WEB_TESTS=off scripts/web.sh >/dev/null
first=$((SECONDS - start))

# Another umask and time zone than the first build's.
other_umask=0077
[ "$(umask)" != 0077 ] || other_umask=0022
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kandrel-second-build.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
clone=$tmp/elsewhere/kandrel
git diff --binary HEAD >"$tmp/changes.patch"
echo "=== reproducible: the second build, in $clone (umask $other_umask)"
reports=$root/build-reproducible
rm -rf "$reports"
mkdir -p "$reports"
# Kept whatever happens: the temporary folder goes when the script ends.
log=$reports/second-build.log
# Run on its own, not as an if's condition, so that its set -e holds.
set +e
(
    set -e
    umask "$other_umask"
    export TZ=Asia/Tokyo
    git clone -q --no-hardlinks "$root" "$clone"
    git -C "$clone" checkout -q --detach "$(git rev-parse HEAD)"
    [ ! -s "$tmp/changes.patch" ] || git -C "$clone" apply "$tmp/changes.patch"
    git ls-files -z --others --exclude-standard | xargs -0 -r cp --parents -t "$clone"
    cd "$clone"
    scripts/package.sh
    KANDREL_WINDOWS_DEPS=$root/build-windows/deps KANDREL_WINDOWS_TESTS=off scripts/windows.sh
    KANDREL_WEB_DEPS=$root/build-web/deps KANDREL_WEB_TESTS=off scripts/web.sh
) >"$log" 2>&1
status=$?
set -e
if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "reproducible: the second build failed; its whole log: $log" >&2
    exit 1
fi
second=$((SECONDS - start - first))

# Every artifact beside each SHA256SUMS, the lists themselves, and the program in the zip
# (in its one folder, kandrel-<version>/).
artifacts=(build-windows/zip/kandrel-*/kandrel.exe)
for sums in dist/SHA256SUMS build-windows/SHA256SUMS build-web/SHA256SUMS; do
    (cd "$(dirname "$sums")" && sha256sum --quiet -c SHA256SUMS) ||
        { echo "reproducible: $sums does not match its files" >&2; exit 1; }
    artifacts+=("$sums")
    while read -r _ name; do
        artifacts+=("$(dirname "$sums")/$name")
    done <"$sums"
done

failed=0
for f in "${artifacts[@]}"; do
    if cmp -s "$f" "$clone/$f"; then
        echo "same bytes: $f"
        continue
    fi
    failed=1
    report=$reports/$(basename "$f").txt
    diffoscope --no-progress --text "$report" "$f" "$clone/$f" >/dev/null 2>&1 || true
    echo "DIFFERS: $f; diffoscope's report (all of it in $report):"
    head -n 60 "$report"
done

# Neither build's folder may show up in what a user gets: the unpacked .deb
# (control files too), the zip's files and the page's.
mkdir -p "$tmp/deb"
dpkg-deb -R "dist/$(awk '/\.deb$/ { print $2 }' dist/SHA256SUMS)" "$tmp/deb"
mapfile -t page < <(awk '{ print "build-web/" $2 }' build-web/SHA256SUMS)
for d in "$root" "$clone"; do
    if grep -rlF "$d" "$tmp/deb" build-windows/zip "$clone/build-windows/zip" "${page[@]}" \
        "${page[@]/#/$clone/}"; then
        echo "FAIL: the build folder $d shows up in the files above" >&2
        failed=1
    fi
done

echo "--- reproducible: first build brought up to date $first s, second build $second s," \
    "in all $((SECONDS - start)) s"
[ "$failed" -eq 0 ] || { echo "reproducible: the two builds differ" >&2; exit 1; }
echo "reproducible: ${#artifacts[@]} files, the same bytes in both builds"
