#!/usr/bin/env bash
# Checks that the sanitizers' suppressions for the screen-reader bridge name
# only what the libraries do themselves, never a frame of the game's own.
# ThreadSanitizer's may only ignore the calls that a library makes
# (called_from_lib:LIBRARY): a race:, deadlock: or other rule drops a whole
# report when any frame of it matches, and every callback of the game's side
# thread runs with GLib's dispatch below it. LeakSanitizer's may only name the
# library that allocated (leak:LIBRARY), and never GLib's, GObject's, GIO's,
# the C or C++ runtime's, Xlib's or Allegro's, which allocate for the game's
# own code as well. Neither may hold a wildcard, a function or a file.
# Usage: tests/a11y/suppressions_test.sh [TSAN_FILE LSAN_FILE]
#   TSAN_FILE  default tests/a11y/glib.tsan-suppressions
#   LSAN_FILE  default tests/a11y/atk-bridge.lsan-suppressions
# Prints each rule it refuses and why; leaves nothing behind.
set -euo pipefail
here=$(dirname "$0")
. "$here/../../scripts/lib/options.sh"
read_options "$@"
tsan=${1:-$here/glib.tsan-suppressions}
lsan=${2:-$here/atk-bridge.lsan-suppressions}

# Libraries whose code runs for the game's own, or allocates for it.
runtimes="libc libm libpthread libstdc++ libgcc_s"
allocators="$runtimes libglib-2.0 libgobject-2.0 libgio-2.0 libX11 liballeg"

refused=0
refuse() {
    echo "$1: refused rule \"$2\": $3" >&2
    refused=1
}

# Checks each rule of the file $1: its kind must be $2, and its library none of "$3".
check() {
    local file=$1 kind=$2 banned=$3 line pattern stem
    [ -r "$file" ] || {
        refuse "$file" "" "cannot read the file"
        return
    }
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line%%#*}
        line=${line//[[:space:]]/}
        [ -n "$line" ] || continue
        if [ "${line%%:*}" != "$kind" ]; then
            refuse "$file" "$line" "only $kind: rules leave the game's own frames checked"
            continue
        fi
        pattern=${line#*:}
        if ! [[ $pattern =~ ^lib[A-Za-z0-9_+.-]*\.so(\.[0-9]+)*$ ]]; then
            refuse "$file" "$line" "names no shared library (lib*.so) by its file name"
            continue
        fi
        stem=${pattern%%.so*}
        case " $banned " in
        *" $stem "*) refuse "$file" "$line" "$stem's code runs or allocates for the game's own" ;;
        esac
    done <"$file"
}

check "$tsan" called_from_lib "$runtimes"
check "$lsan" leak "$allocators"
exit $refused
