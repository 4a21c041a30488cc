#!/usr/bin/env python3
"""Writes the installer's languages beyond English, as an NSIS header that
windows/kandrel.nsi includes: for every catalogue, NSIS's own pages in its
language, the installer's own words (windows/installer.nsh) as the catalogue
has them, and the catalogue's README beside the English one.

Each catalogue's language is its "Language:" header (de, pt_BR). NSIS names
its languages in English (German, PortugueseBR), and gives each of its
language files the Windows language id they are for (1031): that id, through
the Windows locale names that Python knows (locale.windows_locale, 1031 is
de_DE), is how the catalogue finds its NSIS language. A catalogue of a
language with a country finds the language file of that country; one without,
or of a country that NSIS has no file for (de_AT), finds the file of the
language's home, as gettext's own catalogues name them (de_DE, pt_PT, es_ES),
or else of Windows' first form of the language (its id's sublanguage 1: sv_SE
for sv, en_US for en). A language that NSIS has no file for stops the build,
with its name.

Usage: windows/languages.py OUTPUT NSISDIR STRINGS CATALOGUE...
  OUTPUT     the header to write
  NSISDIR    NSIS's own folder (makensis -HDRINFO names it)
  STRINGS    windows/installer.nsh, the installer's words in English
  CATALOGUE  po/xx.po; the README of each is README.xx.txt
"""
import argparse
import gettext
import locale
import os
import re
import subprocess
import sys
import tempfile


def nsis_languages(nsisdir):
    """{Windows locale name: (NSIS language name, language id)} of NSIS's files."""
    folder = os.path.join(nsisdir, "Contrib", "Language files")
    found = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".nlf"):
            continue
        # Each in its own code page, and the head in ASCII: "NLF v6", then
        # the language id, each the first line that is not a comment.
        with open(os.path.join(folder, name), encoding="latin-1") as f:
            lines = [line.strip().lstrip("\xef\xbb\xbf") for line in f]
        langid = int([line for line in lines if line and not line.startswith("#")][1])
        windows = locale.windows_locale.get(langid)
        if windows:
            found.setdefault(windows, (name[:-len(".nlf")], langid))
    return found


def nsis_language(language, known):
    """The NSIS language of the catalogue language `language` (de, pt_BR)."""
    base = re.split(r"[_@.]", language)[0]
    for windows in (language, "%s_%s" % (base, base.upper())):
        if windows in known:
            return known[windows]
    first = [(name, langid) for windows, (name, langid) in known.items()
             if windows.split("_")[0] == base and langid >> 10 == 1]
    return first[0] if first else None


def english_strings(path):
    """[(name, text)] of the LangStrings in English in windows/installer.nsh."""
    pattern = re.compile(r'^LangString (\w+) \$\{LANG_ENGLISH\} "(.*)"$')
    with open(path, encoding="utf-8") as f:
        return [m.groups() for m in map(pattern.match, f.read().splitlines()) if m]


def nsis_quoted(text):
    """text as an NSIS string in double quotes."""
    text = text.replace("$", "$$").replace('"', '$\\"')
    return '"' + text.replace("\r", "").replace("\n", "$\\r$\\n") + '"'


def catalogue(po, work):
    """The compiled catalogue of po, and its language."""
    mo = os.path.join(work, os.path.basename(po) + ".mo")
    if subprocess.run(["msgfmt", "-o", mo, po]).returncode != 0:
        sys.exit("%s: msgfmt cannot read it" % po)
    with open(mo, "rb") as f:
        translations = gettext.GNUTranslations(f)
    return translations, translations.info().get("language", "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("output")
    parser.add_argument("nsisdir")
    parser.add_argument("strings")
    parser.add_argument("catalogues", nargs="*")
    args = parser.parse_args()
    known = nsis_languages(args.nsisdir)
    strings = english_strings(args.strings)
    lines = ["; Written by windows/languages.py from " + " ".join(args.catalogues) + "."]
    readmes = []
    with tempfile.TemporaryDirectory() as work:
        for po in args.catalogues:
            translations, language = catalogue(po, work)
            found = nsis_language(language, known)
            if not found:
                sys.exit("%s: NSIS has no language file for its language '%s'" % (po, language))
            name, langid = found
            lines.append('!insertmacro MUI_LANGUAGE "%s"' % name)
            for key, english in strings:
                lines.append("LangString %s %d %s" % (key, langid,
                                                      nsis_quoted(translations.gettext(english))))
            readmes.append("README.%s.txt" % os.path.basename(po)[:-len(".po")])
    # The READMEs by name, in and out: the uninstaller takes away only what the
    # installer put there.
    lines.append("!macro KandrelReadmes")
    lines += ['    File "${STAGE}\\%s"' % readme for readme in readmes]
    lines.append("!macroend")
    lines.append("!macro KandrelDeleteReadmes")
    lines += ['    Delete "$INSTDIR\\%s"' % readme for readme in readmes]
    lines.append("!macroend")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
