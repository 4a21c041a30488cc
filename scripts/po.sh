#!/usr/bin/env bash
# Keeps the translations in step with the sources, with gettext's own tools.
# po/kandrel.pot is the template of every text that the game says, prints or
# shows outside its picture: the program's lines, the page's, the desktop
# entry's, the AppStream metadata's, the manual page's and the Windows
# installer's and README's. Each po/LANG.po translates it; a new language is
# one new file there (docs/translating.md).
# Usage: scripts/po.sh update|check
#   update  makes po/kandrel.pot from the sources and merges it into every
#           po/*.po (msgmerge), for a translator to finish
#   check   fails where po/kandrel.pot is not what the sources give, or where
#           a catalogue does not pass msgfmt --check, lacks a message or holds
#           a fuzzy one; changes nothing
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/options.sh
read_options "$@"
read_at_least 1 "$@"
# appstream: the rules by which xgettext and msgfmt read the metadata (its own
# metainfo.its; without it newer gettext falls back to rules of its own,
# which leave out the keywords and the releases).
scripts/install-deps.sh gettext po4a appstream >/dev/null

# Each of these writes the template of one kind of source to the file $1.

# The program's lines (C++): _("...") and N_("...") as gettext's own names
# (platform/Language.h), with the comments for translators above them. The
# tests' and benchmarks' words are no part of the game.
template_of_program() {
    local sources
    mapfile -t sources < <(find board effects game platform -name '*.cpp' -o -name '*.h' |
        LC_ALL=C sort)
    # Locations name the file alone, so that the template changes with the
    # messages, not with every line moved in a source.
    xgettext --language=C++ --from-code=UTF-8 --keyword --keyword=_ --keyword=N_ \
        --add-comments=TRANSLATORS: --add-location=file --package-name=kandrel \
        --msgid-bugs-address=' ' -o "$1" "${sources[@]}"
}

# The page's own texts: its help, its messages and its title. index.html
# parses as XML, and web/page.its tells xgettext which of its texts are
# messages; page.js's are the arguments of translate().
template_of_page() {
    local parts=$1.parts
    mkdir -p "$parts"
    xgettext --its=web/page.its --from-code=UTF-8 --omit-header -o "$parts/html.pot" web/index.html
    xgettext --language=JavaScript --keyword= --keyword=translate --add-comments=Translators: \
        --from-code=UTF-8 --omit-header -o "$parts/js.pot" web/page.js
    msgcat --use-first -o "$1" "$parts/html.pot" "$parts/js.pot"
}

# What the player's desktop shows: the desktop entry and the AppStream
# metadata (xgettext reads both kinds, the metadata by gettext's own ITS rules
# for it), the installer's own words (windows/installer.nsh, which reads as
# shell: LangString's third word is the text), the manual page and README.txt
# (po4a). The part goes without a header: make_template gives the header, and
# msgcat would mark two different ones as a conflict.
template_of_files() {
    local parts
    parts=$(dirname "$1")/files
    mkdir -p "$parts"
    xgettext --from-code=UTF-8 -o "$parts/desktop.pot" game/kandrel.desktop
    xgettext --from-code=UTF-8 -o "$parts/metainfo.pot" packaging/org.kandrel.Kandrel.metainfo.xml
    xgettext --from-code=UTF-8 --language=Shell -k --keyword=LangString:3 \
        -o "$parts/installer.pot" windows/installer.nsh
    # po4a-updatepo says on standard output that the po4a command is its
    # successor; that one keeps the catalogues itself, where this script
    # merges them. Its errors go to standard error.
    po4a-updatepo -f man -M UTF-8 -m packaging/kandrel.6.in -p "$parts/man.pot" >/dev/null
    po4a-updatepo -f text -o markdown -M UTF-8 -m windows/README.txt \
        -p "$parts/readme.pot" >/dev/null
    msgcat --sort-by-file "$parts"/*.pot | sed '1,/^$/d' >"$1"
}

# Writes the whole template to $1: the kinds of source together, with the
# header that xgettext gives.
make_template() {
    local work=$1/parts part
    mkdir -p "$work"
    template_of_program "$work/program.pot"
    template_of_page "$work/page.pot"
    template_of_files "$work/files.pot"
    # The game has no bug tracker of its own: the address stays empty.
    xgettext --package-name=kandrel --msgid-bugs-address=' ' --from-code=UTF-8 \
        --language=C --force-po -o "$work/header.pot" /dev/null
    for part in "$work"/*.pot; do
        [ -s "$part" ] || rm "$part"
    done
    msgcat --force-po --sort-by-file -o "$2" "$work"/*.pot
}

# The template without its creation date, which changes with every run.
undated() {
    grep -v '^"POT-Creation-Date: ' "$1"
}

# The messages of a template alone, one to a line, sorted: Debian 13's
# gettext and po4a number the desktop entry's lines and wrap long messages
# otherwise than Debian 12's, for the same messages.
messages_of() {
    msgcat --no-location --no-wrap --sort-output "$1" | grep -E '^(msgctxt|msgid)'
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $1 in
update)
    make_template "$work" "$work/kandrel.pot"
    if [ -f po/kandrel.pot ] && cmp -s <(undated po/kandrel.pot) <(undated "$work/kandrel.pot"); then
        echo "po/kandrel.pot is up to date"
    else
        cp "$work/kandrel.pot" po/kandrel.pot
    fi
    for po in po/*.po; do
        [ -e "$po" ] || continue
        msgmerge --quiet --update --backup=none "$po" po/kandrel.pot
    done
    ;;
check)
    status=0
    make_template "$work" "$work/kandrel.pot"
    if ! cmp -s <(messages_of po/kandrel.pot) <(messages_of "$work/kandrel.pot"); then
        echo "po/kandrel.pot is out of date: run scripts/po.sh update" >&2
        diff <(messages_of po/kandrel.pot) <(messages_of "$work/kandrel.pot") | head -20 >&2 || true
        status=1
    fi
    for po in po/*.po; do
        [ -e "$po" ] || continue
        if ! msgfmt --check --statistics -o /dev/null "$po" 2>"$work/statistics"; then
            cat "$work/statistics" >&2
            status=1
            continue
        fi
        # Every message of the template, translated and not fuzzy.
        if ! msgcmp "$po" po/kandrel.pot 2>"$work/missing" ||
            grep -Eq 'fuzzy|untranslated' "$work/statistics"; then
            echo "$po: $(cat "$work/statistics")" >&2
            head -20 "$work/missing" >&2
            status=1
        fi
    done
    exit $status
    ;;
*)
    usage >&2
    exit 2
    ;;
esac
