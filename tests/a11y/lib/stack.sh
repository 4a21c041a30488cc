# shellcheck shell=bash
# The headless desktop that a real Orca listens on, shared by the tests that
# play the game with it (tests/a11y/orca_test.sh on the desktop,
# tests/a11y/orca_page_test.sh on the page). Sourced after the test's own
# options are read:
#   . "$(dirname "$0")/lib/stack.sh"
#   own_user "$@"      # as root: the rest runs as a user made for this run
#   start_stack        # Xvfb, D-Bus, the accessibility bus, speech-dispatcher
#   start_orca         # Orca with its debug log, once it says it is on
# Every process started is ended and the folder $tmp removed when the test
# ends, on failure too; with KANDREL_KEEP_LOG=FILE Orca's log is copied there
# first, and speech-dispatcher's (each line and the language it went out in)
# to FILE.speechd.
#
# Orca runs once per user: a second Orca of the same user, on this machine or
# in a Debian root of its processes, ends at once. So a test run as root runs
# as a user of its own, made for the run with a number nobody else uses and
# removed after it: two runs, of one test or of two, never meet.

# Runs the test again as a user made for it when it runs as root, and ends
# with that run's status; as any other user it returns at once.
own_user() {
    [ "$(id -u)" -eq 0 ] && [ -z "${KANDREL_ORCA_USER:-}" ] || return 0
    command -v useradd >/dev/null && command -v setpriv >/dev/null ||
        { echo "SKIP: useradd or setpriv is not installed"; exit 77; }
    local uid name status=0
    # A number above the ones that Debian hands out, and free on this machine.
    for _ in $(seq 20); do
        uid=$((70000 + RANDOM % 20000))
        getent passwd "$uid" >/dev/null || pgrep -U "$uid" >/dev/null || break
    done
    name=kandrel-orca-$uid
    useradd -K UID_MAX=99999 --uid "$uid" --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$name" ||
        { echo "FAIL: could not make the user $name" >&2; exit 1; }
    # The run's processes end with it; the user goes once they have. They
    # may read what root may (the test's files may lie in a folder of root's
    # alone, as a clone in a private temporary folder does), but write only
    # their own.
    KANDREL_ORCA_USER=$name setpriv --reuid "$uid" --regid "$uid" --clear-groups \
        --inh-caps +dac_read_search --ambient-caps +dac_read_search -- "$0" "$@" &
    local run=$!
    trap 'kill -TERM "$run" 2>/dev/null' TERM INT HUP
    wait "$run" || status=$?
    # A signal ends the wait early: wait for the run itself to have ended.
    while kill -0 "$run" 2>/dev/null; do wait "$run" || status=$?; done
    userdel --force "$name" 2>/dev/null || true
    exit "$status"
}

# Ends with 77 (skipped) unless every program named is installed.
need() {
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null || { echo "SKIP: $program is not installed"; exit 77; }
    done
}

tmp=$(mktemp -d)
pids=()
cleanup() {
    local i pid
    if [ -n "${KANDREL_KEEP_LOG:-}" ]; then
        cp "$tmp/orca.log" "$KANDREL_KEEP_LOG" 2>/dev/null || true
        cp "$tmp/speech-dispatcher.log" "$KANDREL_KEEP_LOG.speechd" 2>/dev/null || true
    fi
    # The newest first: the game before Orca, Orca before its buses.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

# What the test prints when it fails, after what Orca said (tests add theirs).
fail_extra() { :; }
fail() {
    echo "FAIL: $*" >&2
    if [ -f "$tmp/orca.log" ]; then
        echo "--- what Orca said:" >&2
        grep -a 'SPEECH OUTPUT' "$tmp/orca.log" >&2 || true
    fi
    fail_extra >&2
    exit 1
}

# Waits up to $2 seconds for the command "${@:3}" to succeed, else fails naming step $1.
wait_for() {
    local step=$1 seconds=$2
    shift 2
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || fail "no $step within $seconds s"
        sleep 0.05
    done
}

# Xvfb on a display it picks, a D-Bus session bus, the accessibility bus and
# speech-dispatcher with its sound sent to ALSA's null device, all in a
# private home: Orca's settings, speech-dispatcher's socket and configuration,
# and D-Bus's files all stay in $tmp.
start_stack() {
    need Xvfb dbus-daemon dbus-send /usr/libexec/at-spi-bus-launcher speech-dispatcher orca
    export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
    export XDG_RUNTIME_DIR=$tmp/run XDG_CACHE_HOME=$tmp/home/.cache
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # Settings in memory: none of the machine's, and none written.
    export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=0
    unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY

    local displayfd number address bus_pid
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -noreset -nolisten tcp -screen 0 1024x768x24 \
        >"$tmp/xvfb.log" 2>&1 &
    pids+=($!)
    read -r -t 10 -u "$displayfd" number || fail "no X server within 10 s"
    exec {displayfd}<&-
    export DISPLAY=:$number

    read -r address bus_pid < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 |
        paste -s -d ' ')
    pids+=("$bus_pid")
    export DBUS_SESSION_BUS_ADDRESS=$address

    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$tmp/launcher.log" 2>&1 &
    pids+=($!)
    wait_for "accessibility bus" 10 dbus-send --session --print-reply --dest=org.a11y.Bus \
        /org/a11y/bus org.a11y.Bus.GetAddress

    # The stock set-up finds no sound card and stops answering after a few
    # lines. Its log at level 5 holds what each line is and which language it went out in.
    local speechd=$XDG_CONFIG_HOME/speech-dispatcher
    mkdir -p "$speechd"
    cp -r /etc/speech-dispatcher/modules "$speechd/"
    cat >"$speechd/speechd.conf" <<END
LogLevel 5
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
END
    speech-dispatcher --run-single --config-dir "$speechd" --timeout 0 \
        --log-dir "$tmp" >"$tmp/speechd.log" 2>&1 &
    pids+=($!)
    wait_for "speech-dispatcher socket" 10 test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock"
}

# Starts Orca with its default settings and its debug log in $tmp/orca.log,
# and waits until it says it is on.
start_orca() {
    # Orca writes its debug file through a Python file of 8 KiB buffers and
    # never flushes it: stdbuf and python -u leave such a file alone. A
    # sitecustomize of the test's own opens that one file line-buffered, so
    # each line is there as soon as Orca has said it.
    mkdir -p "$tmp/python"
    cat >"$tmp/python/sitecustomize.py" <<'END'
import builtins, os
_open = builtins.open
def _line_buffered(file, mode='r', *args, **kwargs):
    if file == os.environ.get('KANDREL_ORCA_LOG') and 'w' in mode:
        return _open(file, mode, 1)
    return _open(file, mode, *args, **kwargs)
builtins.open = _line_buffered
END
    KANDREL_ORCA_LOG=$tmp/orca.log PYTHONPATH=$tmp/python \
        orca --debug-file "$tmp/orca.log" >"$tmp/orca.out" 2>&1 &
    orca=$!
    pids+=("$orca")
    # Orca ends at once where another Orca of the same user runs, whatever
    # its session: say so, rather than wait.
    local end=$((SECONDS + 30))
    until grep -aq "SPEECH OUTPUT: 'Screen reader on.'" "$tmp/orca.log" 2>/dev/null; do
        kill -0 "$orca" 2>/dev/null ||
            fail "Orca ended as it started: $(head -n 1 "$tmp/orca.out")"
        [ $SECONDS -lt $end ] || fail "no \"Screen reader on.\" from Orca within 30 s"
        sleep 0.05
    done
}

# What Orca has said, one line each, oldest first.
said() { grep -a 'SPEECH OUTPUT' "$tmp/orca.log" 2>/dev/null || true; }

# The language that speech-dispatcher was set to for the first line holding
# the text $1 (a plain string), as its log tells it: Orca sets one for each
# line. Orca 43 gives each word a mark of its own in the text.
language_of() {
    awk -v text="$1" '
        /SET self LANGUAGE/ { language = $NF }
        { line = $0; gsub(/<mark [^>]*\/>/, "", line) }
        index(line, text) { print language; exit }' "$tmp/speech-dispatcher.log" 2>/dev/null
}
# The same for the line with the result's German words.
german_language() { language_of 'gewinnt!'; }

# What a screen reader's client reads of the game's board over AT-SPI: its
# locale, then its description (the latest line), one line each; nothing
# where no game is on the bus. A client of its own each time, as libatspi
# keeps an object's locale once it has read it.
board_read() {
    /usr/bin/python3 - <<'END'
import pyatspi
for application in pyatspi.Registry.getDesktop(0):
    if application is not None and application.name == 'Kandrel':
        board = application[0][0]
        print(board.get_object_locale())
        print(board.description)
        break
END
}
