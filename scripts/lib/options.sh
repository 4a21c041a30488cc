# shellcheck shell=sh
# How a script of ours answers --help and refuses an option it does not know.
# Sourced (POSIX sh, so that the plain sh tests can use it too) right after
# the script's `set`:
#   . scripts/lib/options.sh
#   known_options="--serve"   # the script's own options, if it has any
#   read_options "$@"
# The usage is the script's header comment: its first comment block, which
# holds a "Usage:" line and says what the script leaves behind.

# Prints the header comment of the running script ($0), without the "# ",
# its "Usage:" line (and the indented lines right below it) first.
usage() {
    sed -n '2,${/^#/!q;s/^# \{0,1\}//p}' "$0" | awk '
        /^Usage: / { print; below = 1; next }
        below && /^  / { print; next }
        { below = 0; rest = rest $0 "\n" }
        END { printf "%s", rest }'
}

# Answers -h or --help anywhere among "$@" with the usage and status 0, and
# refuses, with status 2, any other argument that starts with "-" and is not
# one of $known_options.
read_options() {
    for option in "$@"; do
        case $option in
        -h | --help)
            usage
            exit 0
            ;;
        -*)
            case " ${known_options:-} " in
            *" $option "*) ;;
            *)
                echo "$(basename "$0"): unknown option $option (try $0 --help)" >&2
                exit 2
                ;;
            esac
            ;;
        esac
    done
}

# Prints the usage to standard error and ends with status 2 unless there are
# at least $1 arguments after it: read_at_least 1 "$@".
read_at_least() {
    if [ $(($# - 1)) -lt "$1" ]; then
        usage >&2
        exit 2
    fi
}
