#!/usr/bin/env bash
# windows/languages.py on small catalogues against NSIS's own language files:
# each catalogue's Language header finds the NSIS language that a player of
# that language expects (a country's own file where NSIS has one, else the
# language's home country's), its words reach the installer quoted as NSIS
# reads them ($ and " inside), and a language NSIS lacks stops the build
# with its name.
# Usage: tests/windows/languages_test.sh
# Leaves nothing behind. scripts/windows.sh runs it before it makes the installer.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nsisdir=$(makensis -HDRINFO | tr ' ,' '\n\n' | sed -n 's/^NSISDIR=//p')
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# Writes the catalogue $1 of the language $2 with the words $3 for "Start Kandrel"
# (as a PO file writes them: \" for a quotation mark).
catalogue() {
    cat >"$1" <<END
msgid ""
msgstr ""
"Language: $2\n"
"Content-Type: text/plain; charset=UTF-8\n"

msgid "Start Kandrel"
msgstr "$3"
END
}

# The catalogue's Language @ the NSIS language and id it must get
while IFS=@ read -r language name langid; do
    catalogue "$work/$language.po" "$language" 'Iniciar o \"Kandrel\" por $5'
    if ! windows/languages.py "$work/out.nsh" "$nsisdir" windows/installer.nsh \
        "$work/$language.po" 2>"$work/err"; then
        fail "$language: $(cat "$work/err")"
        continue
    fi
    want="!insertmacro MUI_LANGUAGE \"$name\"
LangString StartKandrel $langid \"Iniciar o \$\\\"Kandrel\$\\\" por \$\$5\""
    got=$(grep -E '^(!insertmacro MUI_LANGUAGE|LangString)' "$work/out.nsh")
    [ "$got" = "$want" ] || fail "$language gives
$got
not
$want"
    grep -qxF "    File \"\${STAGE}\\README.$language.txt\"" "$work/out.nsh" ||
        fail "$language: the installer does not take README.$language.txt"
done <<'END'
de@German@1031
de_AT@German@1031
pt@Portuguese@2070
pt_BR@PortugueseBR@1046
zh_TW@TradChinese@1028
sv@Swedish@1053
END

catalogue "$work/tlh.po" tlh "Kandrel"
if windows/languages.py "$work/out.nsh" "$nsisdir" windows/installer.nsh "$work/tlh.po" \
    2>"$work/err"; then
    fail "a catalogue in Klingon (tlh), which NSIS lacks, makes an installer"
elif ! grep -q "NSIS has no language file for its language 'tlh'" "$work/err"; then
    fail "a catalogue in Klingon is refused without its name: $(cat "$work/err")"
fi

[ "$failed" -eq 0 ] || exit 1
echo "windows/languages.py finds each catalogue's NSIS language, and refuses one NSIS lacks"
