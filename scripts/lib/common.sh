# shellcheck shell=bash
# What the Windows and the browser build share: Allegro's version, the step
# timer, building Allegro from Debian's source of it, and the stamps that
# keep a build until what it depends on changes. Sourced from the project's
# root by scripts/windows.sh, scripts/web.sh and scripts/allegro-source.sh:
#   . scripts/lib/common.sh
# It only defines; the ports set $jobs and $deps before they call these.

# The one place that names Allegro's version: the source that both ports
# build, and part of every Allegro build's stamp.
allegro_version=4.4.3.1

# Prints how long the step that started at $1 (in $SECONDS), named $2, took.
took() {
    echo "--- $2: $((SECONDS - $1)) s"
}

# Runs "$@" after the heading "=== $2" unless the stamp file $1 holds the key
# $3 from the last time, so that a build is redone only when what it depends
# on has changed. The stamp is removed first: a build that fails half-way is
# redone next time.
#   once STAMP KEY NAME COMMAND...
once() {
    local stamp=$1 key=$2 name=$3 start=$SECONDS
    shift 3
    if [ "$(cat "$stamp" 2>/dev/null)" = "$key" ]; then
        echo "=== $name: built before"
        return
    fi
    echo "=== $name"
    rm -f "$stamp"
    "$@"
    echo "$key" >"$stamp"
    took "$start" "$name"
}

# Prints the key of an Allegro build: Allegro's version, the compiler's
# version $1, the flags $2 and the contents of the files "${@:3}" (the
# patches, the drivers, the pkg-config template, the toolchain file), but not
# the scripts around them, whose comments change nothing that is built.
allegro_key() {
    local compiler=$1 flags=$2
    shift 2
    echo "$allegro_version $compiler $flags $(cat "$@" | sha256sum | cut -d' ' -f1)"
}

# Builds Allegro and installs it into $deps, with a pkg-config file so that
# the game's CMake finds it as on Linux. The source comes from
# scripts/allegro-source.sh into the folder $1 with the patches "${@:4}";
# the function $2 configures it (called with the source folder and the build
# folder; its output goes to the log $1/build.log); $3 is the pkg-config
# template, whose @PREFIX@ becomes $deps and @VERSION@ Allegro's version.
#   build_allegro FOLDER CONFIGURE PC_TEMPLATE PATCH...
build_allegro() {
    local dir=$1 configure=$2 pc=$3 src
    shift 3
    src=$(scripts/allegro-source.sh "$dir" "$@")
    rm -rf "$dir/build"
    "$configure" "$src" "$dir/build" >"$dir/build.log"
    # Allegro's own warnings go to the log.
    cmake --build "$dir/build" -j "$jobs" >>"$dir/build.log" 2>&1 ||
        { tail -n 30 "$dir/build.log"; exit 1; }
    cmake --install "$dir/build" >>"$dir/build.log"
    mkdir -p "$deps/lib/pkgconfig"
    sed -e "s|@PREFIX@|$deps|" -e "s|@VERSION@|$allegro_version|" "$pc" \
        >"$deps/lib/pkgconfig/allegro.pc"
}
