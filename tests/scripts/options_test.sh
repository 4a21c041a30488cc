#!/usr/bin/env bash
# Every shell script of ours (scripts/ and tests/, but not the sourced files
# in lib/ folders) answers --help and -h with its usage and status 0, and
# refuses an option it does not know with an error and status 2; one that
# needs arguments prints its usage without them, and one that takes a value
# refuses a value it does not know (scripts/test.sh --only NOSUCHSTAGE).
# None of that may start any work: the tools a build or a test would run
# first (cmake, apt-get, dpkg-query, wine, ...) are replaced by stand-ins that
# note their name, and the test fails if any was run.
# Usage: tests/scripts/options_test.sh
# Leaves nothing behind. CTest runs it as scripts.Options.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
for tool in cmake ctest make apt-get apt-config dpkg-query dpkg-deb dpkg-buildflags \
    dpkg-parsechangelog sudo git wine wineserver makensis emcc npm node Xvfb xvfb-run \
    unshare lintian; do
    printf '#!/bin/sh\necho %s >>"%s/started"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done

# Every script of ours, so that a new one is covered as soon as it is added:
# the files git tracks or would track, never ones it ignores (the browser
# packages that npm puts in tests/web/node_modules bring scripts of their own,
# which download browsers). Without git (an unpacked source archive), every
# script outside node_modules.
list_scripts() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard -- 'scripts/*.sh' 'tests/*.sh'
    else
        find scripts tests -name node_modules -prune -o -name '*.sh' -print
    fi | grep -v '/lib/' | sort -u
}
mapfile -t scripts < <(list_scripts)
# Those that need arguments, with the number they need.
declare -A needs=([scripts/allegro-source.sh]=1 [tests/game/install_test.sh]=1
    [tests/game/no_display_test.sh]=1 [tests/windows/installer.sh]=4
    [tests/windows/resources.sh]=1 [tests/windows/window-icon.sh]=1
    [tests/windows/output-pipe.sh]=1 [tests/windows/run-under-wine.sh]=1
    [tests/scripts/shipped-licence.sh]=1 [tests/a11y/orca_test.sh]=3
    [tests/a11y/orca_page_test.sh]=3)

failed=0
checked=0
# Runs the script $1 with the arguments "${@:4}" and checks that it ends with
# status $2 and that its output (both streams) holds a line starting with $3.
check() {
    local script=$1 want_status=$2 want=$3 status
    shift 3
    rm -f "$work/started"
    set +e
    PATH=$work/bin:$PATH timeout 20 "$script" "$@" </dev/null >"$work/out" 2>&1
    status=$?
    set -e
    checked=$((checked + 1))
    local problem=
    if [ -f "$work/started" ]; then
        problem="it started $(sort -u "$work/started" | tr '\n' ' ')"
    elif [ "$status" -ne "$want_status" ]; then
        problem="status $status, expected $want_status"
    elif ! grep -q "^$want" "$work/out"; then
        problem="no line starting with '$want'"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: $script $*: $problem; it said:" >&2
        head -n 10 "$work/out" >&2
        failed=1
    fi
}

for script in "${scripts[@]}"; do
    # arguments | status | the start of a line of its output
    while IFS='|' read -r arguments status want; do
        read -ra args <<<"$arguments"
        check "$script" "$status" "$want" "${args[@]}"
    done <<END
--help|0|Usage: .*$script
-h|0|Usage: .*$script
--no-such-option|2|$(basename "$script"): unknown option --no-such-option
END
    if [ -n "${needs[$script]:-}" ]; then
        check "$script" 2 "Usage: .*$script"
    fi
done
# Arguments that a script refuses by their value, before it starts anything:
# a stage that does not exist must not end in success with nothing run.
while IFS='|' read -r script arguments status want; do
    read -ra args <<<"$arguments"
    check "$script" "$status" "$want" "${args[@]}"
done <<END
scripts/test.sh|--only NOSUCHSTAGE|2|test.sh: --only takes one of: plain asan
scripts/test.sh|--only|2|test.sh: --only takes one of: plain asan
scripts/test.sh|extra-word|2|Usage: scripts/test.sh
END
[ "$failed" -eq 0 ] || exit 1
echo "${#scripts[@]} scripts answer --help and -h and refuse an unknown option ($checked runs)"
