#!/usr/bin/env bash
# The package's own checks (tests/package/lib/checks.sh) on small fixtures,
# each good one passed and each broken one refused with the reason named:
# - Depends against a program linked to libX11 and the C++ runtime: the one
#   dpkg-shlibdeps computes, however spaced, passes; one written by hand with
#   "t64 | plain" alternatives, one without a library's package and one
#   without a version do not;
# - endbr64 at the start of the game's functions: built with
#   -fcf-protection it passes; without it, or with it in only some of the
#   objects (main's or another function's), it does not, although the C
#   library's start code may carry endbr64 either way;
# - AppStream: the game's metadata with its desktop entry passes; metadata
#   without a summary, or a tree without the desktop entry, does not;
# - a language: the German desktop entry, metadata, manual page and program
#   catalogue, made as the package makes them, pass; the English entry, a
#   Comment[de] that is not the catalogue's, the English metadata, no German
#   page, the English page in its place and no program catalogue do not.
# Usage: tests/package/checks_test.sh
# Leaves nothing behind. tests/package/check.sh runs it before it makes the package.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
. tests/package/lib/checks.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
checked=0

# Runs the check "${@:3}" and wants it to pass ($1 = pass), or to fail ($1 =
# fail) with a line that starts "FAIL: $2".
# Whether the check said a line that starts with $1.
said() {
    awk -v want="$1" 'index($0, want) == 1 { found = 1 } END { exit !found }' "$work/said"
}
expect() {
    local want=$1 text=$2 status=0
    shift 2
    checked=$((checked + 1))
    "$@" >"$work/said" 2>&1 || status=$?
    if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
        echo "FAIL: $1 refuses ${CASE}; it said:" >&2
        sed 's/^/    /' "$work/said" >&2
        failed=1
    elif [ "$want" = fail ] && { [ "$status" -eq 0 ] || ! said "FAIL: $text"; }; then
        echo "FAIL: $1 passes ${CASE} (status $status, no line starting" \
            "'FAIL: $text'); it said:" >&2
        sed 's/^/    /' "$work/said" >&2
        failed=1
    fi
}

# Depends. The fixture uses a symbol of each library, so that every one is NEEDED.
cat >"$work/program.cpp" <<'END'
#include <X11/Xlib.h>
#include <cmath>
#include <string>
int main(int argc, char **argv) {
    std::string name(argv[0]);
    Display *display = XOpenDisplay(nullptr);
    return static_cast<int>(std::sqrt(name.size() + argc)) + (display != nullptr);
}
END
g++ -O2 "$work/program.cpp" -o "$work/program" -Wl,--no-as-needed -lX11 -lm
computed=$(mkdir -p "$work/debian" && touch "$work/debian/control" &&
    cd "$work" && dpkg-shlibdeps -O program 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
# want @ the text of its failure @ a sed -E program that makes it from the
# computed Depends (X11 stands for libX11's package)
needs=$(program_needs "$work/program")
# The package that holds libX11 here, whatever a release calls it.
x11=$(sed -n 's/^libX11\.so\.6=//p' <<<"$needs")
while IFS=@ read -r want text edit; do
    text=${text//X11/$x11} edit=${edit//X11/$x11}
    depends=$(sed -E "$edit" <<<"$computed")
    CASE="Depends: $depends"
    expect "$want" "$text" check_depends "$depends" "$needs"
done <<'END'
pass@@
pass@@s/ \(/(/g; s/, /,/g; s/^/ /
fail@Depends offers alternatives@s/([a-z0-9.+-]+)( \([^)]*\))?/\1t64\2 | \1\2/g
fail@Depends has no libstdc++6@s/(, )?libstdc\+\+6[^,]*//
fail@Depends has no X11@s/(, )?X11[^,]*//
fail@Depends asks for libc6 with no version@s/libc6 \([^)]*\)/libc6/
fail@Depends names libglib2.0-0, which holds none@s/$/, libglib2.0-0 (>= 2.49.3)/
END

# endbr64: main and a second function of the game, each from an object of its own.
printf 'int helper(int);\nint main(int argc, char **) { return helper(argc); }\n' >"$work/main.cpp"
printf 'int helper(int x) { return x * 3; }\n' >"$work/helper.cpp"
for protection in full none; do
    for unit in main helper; do
        g++ -O2 -fcf-protection=$protection -c "$work/$unit.cpp" -o "$work/$unit-$protection.o"
    done
done
# want @ the text of its failure @ the protection main's object and helper's were built with
while IFS=@ read -r want text main helper; do
    objects=("$work/main-$main.o" "$work/helper-$helper.o")
    g++ "${objects[@]}" -o "$work/pads"
    CASE="a program whose main was built with -fcf-protection=$main and helper with =$helper"
    expect "$want" "$text" check_landing_pads "$work/pads" "${objects[@]}"
done <<'END'
pass@@full@full
fail@2 of the game's 2 functions do not begin with endbr64: helper(int), main@none@none
fail@1 of the game's 2 functions do not begin with endbr64: main@none@full
fail@1 of the game's 2 functions do not begin with endbr64: helper(int)@full@none
END

# AppStream: a tree as the package installs it, from the game's own files.
id=org.kandrel.Kandrel
# want @ the text of its failure @ what is changed in the tree
while IFS=@ read -r want text change; do
    root=$work/tree
    rm -rf "$root"
    mkdir -p "$root/usr/share/metainfo" "$root/usr/share/applications"
    cp "packaging/$id.metainfo.xml" "$root/usr/share/metainfo/"
    cp game/kandrel.desktop "$root/usr/share/applications/$id.desktop"
    case $change in
    "no summary") sed -i '/<summary>/d' "$root/usr/share/metainfo/$id.metainfo.xml" ;;
    "no desktop entry") rm "$root/usr/share/applications/$id.desktop" ;;
    esac
    CASE="the metadata with ${change:-nothing changed}"
    expect "$want" "$text" check_metainfo "$root" "$id"
done <<'END'
pass@@
fail@appstreamcli rejects the metadata@no summary
fail@appstreamcli rejects the installed tree@no desktop entry
END

# A language: a tree with the game's German, made as the package makes it
# (msgfmt, po4a), the catalogue standing in for the program's own.
# want @ the text of its failure @ what is changed in the tree
while IFS=@ read -r want text change; do
    root=$work/translated
    rm -rf "$root"
    applications=$root/usr/share/applications metainfo=$root/usr/share/metainfo
    man=$root/usr/share/man messages=$root/usr/share/locale/de/LC_MESSAGES
    mkdir -p "$applications" "$metainfo" "$man/man6" "$man/de/man6" "$messages"
    msgfmt --desktop --template=game/kandrel.desktop -l de -o "$applications/$id.desktop" po/de.po
    msgfmt --xml --template="packaging/$id.metainfo.xml" -l de -o "$metainfo/$id.metainfo.xml" \
        po/de.po
    gzip -9n -c packaging/kandrel.6.in >"$man/man6/kandrel.6.gz"
    po4a-translate -f man -M UTF-8 -L UTF-8 -k 0 -m packaging/kandrel.6.in -p po/de.po \
        -l "$work/kandrel.de.6" >/dev/null
    gzip -9n -c "$work/kandrel.de.6" >"$man/de/man6/kandrel.6.gz"
    msgfmt -o "$messages/kandrel.mo" po/de.po
    case $change in
    "the English desktop entry") cp game/kandrel.desktop "$applications/$id.desktop" ;;
    "the GenericName as Comment[de]")
        sed -i 's/^Comment\[de\]=.*/Comment[de]=Vier in einer Reihe/' "$applications/$id.desktop" ;;
    "the English metadata") cp "packaging/$id.metainfo.xml" "$metainfo/" ;;
    "no German manual page") rm "$man/de/man6/kandrel.6.gz" ;;
    "the English manual page as the German") cp "$man/man6/kandrel.6.gz" "$man/de/man6/" ;;
    "no program catalogue") rm "$messages/kandrel.mo" ;;
    esac
    CASE="the German tree with ${change:-nothing changed}"
    expect "$want" "$text" check_translation "$root" "$id" po/de.po
done <<'END'
pass@@
fail@the desktop entry has no Name[de]@the English desktop entry
fail@the desktop entry's Comment[de] is 'Vier in einer Reihe'@the GenericName as Comment[de]
fail@the metadata has no summary in de@the English metadata
fail@no manual page usr/share/man/de/man6/kandrel.6.gz@no German manual page
fail@the de manual page's NAME line is 'kandrel - four@the English manual page as the German
fail@no usr/share/locale/de/LC_MESSAGES/kandrel.mo@no program catalogue
END

[ "$failed" -eq 0 ] || exit 1
echo "the package's checks pass each good fixture and refuse each broken one ($checked cases)"
