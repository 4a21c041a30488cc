# shellcheck shell=bash
# A fresh Debian system of another release, for running the project's own
# commands there as on a new machine of that release: the tests on Debian 13
# and the Windows game under Debian 13's Wine. Sourced from the project's root:
#   . scripts/lib/debian-root.sh
#   root=$(debian_root 13)                    # made once, kept for a week
#   in_debian_root "$root" DIR COMMAND...     # COMMAND as root, in DIR
#
# mmdebstrap makes the root from the Debian archive that this machine's own
# apt sources name, with a release's stock sources (its main suite, -updates
# and -security). It is cached outside any clone, in $KANDREL_ROOTS (by
# default ~/.cache/kandrel-roots), and made again when it is older than a
# week, so that a run sees the release's updates. Making it takes a minute.
#
# A command never changes the cached root: bubblewrap runs it on an overlay
# whose changes (the packages it installs, whatever it writes outside DIR) go
# to a folder of that run alone, removed at the end. Several runs may share a
# root at once. The packages apt downloads are kept beside the root, so that
# a second run installs without downloading: a run sees those kept before it
# on an overlay of their own (apt's lock there is the run's alone, so that
# runs at the same time do not refuse each other), and adds its new ones at
# the end.

kandrel_roots=${KANDREL_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/kandrel-roots}

# Prints the code name of Debian release $1.
debian_codename() {
    case $1 in
    12) echo bookworm ;;
    13) echo trixie ;;
    *)
        echo "debian-root: no Debian release $1 known (12 or 13)" >&2
        return 1
        ;;
    esac
}

# Prints "KIND URI" for each deb entry of this machine's apt sources, where
# KIND is "security" for an entry of a -security suite and "main" for any
# other Debian suite. Both of apt's formats are read.
debian_mirrors() {
    local sourcelist sourceparts f
    eval "$(apt-config shell sourcelist Dir::Etc::sourcelist/f sourceparts Dir::Etc::sourceparts/d)"
    sourceparts=${sourceparts%/}
    shopt -s nullglob
    for f in "$sourcelist" "$sourceparts"/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
             kind = ($(i + 1) ~ /-security$/) ? "security" : "main"
             print kind, $i }' "$f"
    done
    for f in "$sourceparts"/*.sources; do
        # One stanza per entry, separated by empty lines; "Enabled: no" turns one off.
        awk 'function flush() { if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
                 n = split(uris, u, " ")
                 for (j = 1; j <= n; j++) print (suites ~ /-security/ ? "security" : "main"), u[j] }
               types = uris = suites = enabled = "" }
             /^[[:space:]]*$/ { flush(); next }
             /^Types:/ { types = $0; sub(/^Types:[[:space:]]*/, "", types) }
             /^URIs:/ { uris = $0; sub(/^URIs:[[:space:]]*/, "", uris) }
             /^Suites:/ { suites = $0 }
             /^Enabled:/ { enabled = tolower($2) }
             END { flush() }' "$f"
    done
    shopt -u nullglob
}

# Prints the first URI of kind $1 (main or security) among this machine's
# Debian sources: one that carries Debian's Release files.
debian_mirror() {
    debian_mirrors | awk -v kind="$1" '$1 == kind && $2 ~ /debian/ { print $2; exit }'
}

# Makes, or reuses when it is less than a week old, the root of Debian
# release $1 and prints its folder. Concurrent calls wait for each other.
debian_root() {
    local release=$1 codename mirror security dir
    codename=$(debian_codename "$release") || return 1
    dir=$kandrel_roots/debian-$release
    # mmdebstrap makes the root and bubblewrap runs commands in it; a new
    # machine has neither.
    "$(dirname "${BASH_SOURCE[0]}")/../install-deps.sh" mmdebstrap bubblewrap >&2 || return 1
    mkdir -p "$kandrel_roots"
    # The authorities that this machine trusts beyond Debian's own, as Debian
    # keeps them (a network that inspects TLS has one of its own): the root
    # trusts them too, as a new machine on this network would, or npm and git
    # could reach nothing there. A change to them makes the root anew.
    local local_cas=/usr/local/share/ca-certificates cas
    cas=$(find "$local_cas" -name '*.crt' -type f -exec cat {} + 2>/dev/null | sha256sum)
    (
        flock 9
        if [ -f "$dir/.made" ] && [ -z "$(find "$dir/.made" -mtime +6)" ] &&
            [ "$(cat "$dir/.local-cas" 2>/dev/null)" = "$cas" ]; then
            exit 0
        fi
        mirror=$(debian_mirror main)
        security=$(debian_mirror security)
        if [ -z "$mirror" ]; then
            echo "debian-root: this machine's apt sources name no Debian archive" >&2
            exit 1
        fi
        local start=$SECONDS
        echo "=== a Debian $release root, from $mirror (in $dir)" >&2
        rm -rf "$dir.new"
        local sources=("deb $mirror $codename main" "deb $mirror $codename-updates main")
        [ -z "$security" ] || sources+=("deb $security $codename-security main")
        local hooks=()
        [ ! -d "$local_cas" ] || hooks=(--customize-hook="copy-in $local_cas /usr/local/share"
            --customize-hook='chroot "$1" update-ca-certificates --fresh >/dev/null 2>&1')
        mmdebstrap --quiet --variant=apt --include=git,ca-certificates,sudo,procps "${hooks[@]}" \
            "$codename" "$dir.new" "${sources[@]}" >&2 ||
            { echo "debian-root: mmdebstrap could not make the root" >&2; exit 1; }
        rm -rf "$dir" "$dir.apt-archives" # the old root's packages, superseded
        mv "$dir.new" "$dir"
        echo "$cas" >"$dir/.local-cas"
        date -u +%FT%TZ >"$dir/.made"
        echo "--- the Debian $release root: $((SECONDS - start)) s" >&2
    ) 9>"$dir.lock" || return 1
    echo "$dir"
}

# Runs "${@:3}" as root in the Debian root $1, on an overlay of its own, with
# the folder $2 of this machine bound at the same path and as the working
# folder. The network is this machine's; processes, /tmp and /dev/shm are
# the run's own. Prints nothing of its own; returns the command's status.
in_debian_root() {
    local root=$1 dir
    dir=$(cd "$2" && pwd)
    shift 2
    local run status archives=$root.apt-archives
    mkdir -p "$archives"
    run=$(mktemp -d "$kandrel_roots/run.XXXXXX")
    mkdir -p "$run/upper" "$run/work" "$run/debs" "$run/debs-work"
    status=0
    bwrap --overlay-src "$root" --overlay "$run/upper" "$run/work" / \
        --proc /proc --dev-bind /dev /dev --ro-bind /sys /sys \
        --perms 1777 --tmpfs /tmp --perms 1777 --tmpfs /dev/shm \
        --ro-bind /etc/resolv.conf /etc/resolv.conf \
        --overlay-src "$archives" --overlay "$run/debs" "$run/debs-work" /var/cache/apt/archives \
        --bind "$dir" "$dir" --chdir "$dir" \
        --unshare-pid --unshare-ipc --die-with-parent --clearenv \
        --setenv PATH /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        --setenv HOME /root --setenv LANG C.UTF-8 --setenv TERM "${TERM:-dumb}" \
        "$@" || status=$?
    (
        flock 9
        find "$run/debs" -maxdepth 1 -name '*.deb' -type f -exec mv -n -t "$archives" {} +
    ) 9>"$archives.lock"
    rm -rf "$run"
    return "$status"
}
