# shellcheck shell=bash
# The checks of tests/package/check.sh that judge the program and its
# metadata, kept apart so that tests/package/checks_test.sh can show each of
# them refusing a broken fixture: a check that lets everything through looks,
# on a good package, just like one that works. Sourced; each check prints a
# "FAIL: ..." line for every problem and returns 1 if there was one.

# What the program $1 needs, as check_depends reads it: the Depends that
# dpkg-shlibdeps computes from the symbols it uses, on the first line; then,
# for every library its ELF header names (NEEDED), "soname=package", the
# package that holds that library here (none: not installed).
program_needs() {
    local program work multiarch sonames owners soname
    program=$(realpath "$1")
    work=$(mktemp -d)
    # dpkg-shlibdeps wants to be run where a source package's debian/control is.
    mkdir "$work/debian"
    : >"$work/debian/control"
    (cd "$work" && dpkg-shlibdeps -O "$program" 2>/dev/null | sed -n 's/^shlibs:Depends=//p') ||
        true
    rm -rf "$work"
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    mapfile -t sonames < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    # One query for all: each one reads every installed package's file list.
    owners=$(dpkg-query -S "${sonames[@]/#/*/$multiarch/}" 2>/dev/null || true)
    for soname in "${sonames[@]}"; do
        echo "$soname=$(sed -n "s|^\([^:,]*\)[^ ]*: .*/$soname\$|\1|p" <<<"$owners" | head -n 1)"
    done
}

# Depends ($1) must be what the program needs ($2, from program_needs): for
# every library it links, the package that holds that library here, on its
# own and not as one of alternatives ("libfoo-t64 | libfoo" lets apt pick a
# package this program was never linked against), at the lowest version that
# dpkg-shlibdeps computes from the symbols the program uses; and nothing
# else. The field is read as dpkg reads a relation field (python3-debian),
# so the order and spacing of its items do not matter.
check_depends() {
    local depends=$1 computed needed
    computed=$(head -n 1 <<<"$2")
    mapfile -t needed < <(tail -n +2 <<<"$2")
    /usr/bin/python3 - "$depends" "$computed" "${needed[@]}" <<'END'
import sys
from debian.deb822 import PkgRelation

depends, computed, needed = sys.argv[1], sys.argv[2], sys.argv[3:]
problems = []


def version(v):
    return "(%s %s)" % v if v else "with no version"


given = {}
for relation in PkgRelation.parse_relations(depends):
    if len(relation) > 1:
        problems.append("Depends offers alternatives, %s: the program was linked against one "
                        "package's library" % PkgRelation.str([relation]))
    for alternative in relation:
        given.setdefault(alternative["name"], alternative["version"])
if not computed:
    problems.append("dpkg-shlibdeps computes no Depends for the program")
wanted = {r[0]["name"]: r[0]["version"] for r in PkgRelation.parse_relations(computed)}
for pair in needed:
    soname, package = pair.split("=", 1)
    if not package:
        problems.append("no installed package holds %s, which the program needs" % soname)
    elif package not in given:
        problems.append("Depends has no %s, which holds %s that the program needs"
                        % (package, soname))
for name, asked in given.items():
    if computed and name not in wanted:
        problems.append("Depends names %s, which holds none of the program's libraries" % name)
    elif computed and asked != wanted[name]:
        problems.append("Depends asks for %s %s, the program needs %s %s"
                        % (name, version(asked), name, version(wanted[name])))
for problem in problems:
    print("FAIL: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
END
}

# Every function of the game's own in the program ($1), that is every global
# function that the objects and archives it was linked from ("${@:2}")
# define, main among them, begins at an endbr64 landing pad: the mark that
# the compiler's -fcf-protection leaves on each function that may be called
# indirectly. Each is looked up by its address, as aliases share one (a
# constructor's two names). The C library's start files and the static parts
# it links in (_start, atexit) are not ours and may carry the mark or not, so
# finding endbr64 somewhere in the program proves nothing.
check_landing_pads() {
    /usr/bin/python3 - "$@" <<'END'
import re
import subprocess
import sys

program, objects = sys.argv[1], sys.argv[2:]


def functions(files):
    """name -> address of the global and weak functions that files define."""
    listing = subprocess.run(["nm", "--defined-only", *files], capture_output=True,
                             text=True, check=True).stdout
    found = {}
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in ("T", "W"):
            found[fields[2]] = int(fields[0], 16)
    return found


ours = functions(objects)
in_program = functions([program])
disassembly = subprocess.run(["objdump", "-d", "--no-show-raw-insn", program],
                             capture_output=True, text=True, check=True).stdout
first = {}  # address -> the first instruction there
label = None
for line in disassembly.splitlines():
    found = re.match(r"([0-9a-f]+) <.*>:$", line)
    if found:
        label = int(found.group(1), 16)
        continue
    found = re.match(r"\s*[0-9a-f]+:\s+(\S+)", line)
    if found and label is not None:
        first.setdefault(label, found.group(1))
        label = None

mine = sorted(name for name in ours if name in in_program)
bare = [name for name in mine if first.get(in_program[name]) != "endbr64"]
problems = []
if "main" not in mine:
    problems.append("main is not among the game's functions in %s" % program)
if bare:
    named = subprocess.run(["c++filt"], input="\n".join(bare[:5]), capture_output=True,
                           text=True, check=True).stdout.split("\n")
    problems.append("%d of the game's %d functions do not begin with endbr64: %s"
                    % (len(bare), len(mine), ", ".join(n for n in named if n)))
for problem in problems:
    print("FAIL: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
END
}

# The AppStream metadata of the component $2 in the installed tree $1: the
# file alone, then the tree, which also finds the desktop entry by the id.
# Software centres drop a component that fails either, so a failure of either
# is a failure of the package, not a message.
# AppStream 1.0 (Debian 13) wants a homepage, and Kandrel has no web address
# to name: that one warning is made a note, which AppStream 0.16 (Debian 12),
# knowing no such tag, would refuse.
check_metainfo() {
    local root=$1 id=$2 overrides=() status=0
    if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' appstream)" ge 1.0; then
        overrides+=(--override=url-homepage-missing=info)
    fi
    if ! appstreamcli validate --no-net "${overrides[@]}" \
        "$root/usr/share/metainfo/$id.metainfo.xml"; then
        echo "FAIL: appstreamcli rejects the metadata" >&2
        status=1
    fi
    if ! appstreamcli validate-tree --no-net "${overrides[@]}" "$root"; then
        echo "FAIL: appstreamcli rejects the installed tree" >&2
        status=1
    fi
    return "$status"
}

# The language of the catalogue $3 (po/xx.po) in the installed tree $1 of the
# component $2: the desktop entry's Name, GenericName, Comment and Keywords
# and the metadata's summary and description each carry that language's
# words, as the catalogue gives them; the language's manual page is there,
# renders without a warning, and its NAME line (as lexgrog reads it for the
# whatis database) is the catalogue's words for the English page's; and the
# program's catalogue is there for that language. A translation that fell
# back to English, or a file that went missing, fails here: the English
# files alone pass every other check.
# The NAME line of the manual page $1, as lexgrog reads it for the whatis
# database.
whatis_of() {
    lexgrog "$1" | sed -n 's/^[^"]*"\(.*\)"$/\1/p'
}
check_translation() {
    local root=$1 id=$2 po=$3 language work status=0 page
    language=$(basename "$po" .po)
    work=$(mktemp -d)
    msgfmt -o "$work/catalogue.mo" "$po"
    page=usr/share/man/$language/man6/kandrel.6.gz
    local whatis=() warnings
    if [ -f "$root/$page" ]; then
        whatis=("$(whatis_of "$root/usr/share/man/man6/kandrel.6.gz")" "$(whatis_of "$root/$page")")
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
            man --warnings -E UTF-8 -l -Tutf8 -Z "$root/$page" 2>&1 >/dev/null)
        if [ -n "$warnings" ]; then
            echo "FAIL: the $language manual page renders with warnings: $warnings" >&2
            status=1
        fi
    else
        echo "FAIL: no manual page $page" >&2
        status=1
    fi
    /usr/bin/python3 - "$root" "$id" "$language" "$work/catalogue.mo" "$page" "${whatis[@]}" \
        <<'END' || status=1
import gettext
import os
import sys
import xml.etree.ElementTree as ElementTree

root, id, language, mo, page = sys.argv[1:6]
whatis = sys.argv[6:]
with open(mo, "rb") as f:
    catalogue = gettext.GNUTranslations(f)
problems = []


def words(text):
    return " ".join(text.split())


def translated(english):
    """The catalogue's words for english, or None where it has none."""
    found = catalogue.gettext(english)
    return found if found != english or english in catalogue._catalog else None


entry = os.path.join(root, "usr/share/applications", id + ".desktop")
values = {}
with open(entry, encoding="utf-8") as f:
    for line in f:
        if "=" in line:
            key, value = line.rstrip("\n").split("=", 1)
            values[key] = value
for key in ("Name", "GenericName", "Comment", "Keywords"):
    want = translated(values.get(key, ""))
    got = values.get("%s[%s]" % (key, language))
    if want is None:
        problems.append("the catalogue has no words for the desktop entry's %s" % key)
    elif got is None:
        problems.append("the desktop entry has no %s[%s]" % (key, language))
    elif got != want:
        problems.append("the desktop entry's %s[%s] is '%s', the catalogue says '%s'"
                        % (key, language, got, want))

lang = "{http://www.w3.org/XML/1998/namespace}lang"
component = ElementTree.parse(
    os.path.join(root, "usr/share/metainfo", id + ".metainfo.xml")).getroot()
kinds = [("summary", component.findall("summary"))]
kinds += [("description", description.findall("p"))
          for description in component.findall("description")]
for kind, elements in kinds:
    english = [words(e.text or "") for e in elements if e.get(lang) is None]
    theirs = [words(e.text or "") for e in elements if e.get(lang) == language]
    want = [translated(text) for text in english]
    if not theirs:
        problems.append("the metadata has no %s in %s" % (kind, language))
    elif theirs != want:
        problems.append("the metadata's %s in %s is not the catalogue's: %s"
                        % (kind, language, theirs))

if len(whatis) == 2:
    want = translated(whatis[0])
    if whatis[1] != want:
        problems.append("the %s manual page's NAME line is '%s', the catalogue says '%s'"
                        % (language, whatis[1], want))

program = "usr/share/locale/%s/LC_MESSAGES/kandrel.mo" % language
try:
    with open(os.path.join(root, program), "rb") as f:
        gettext.GNUTranslations(f)
except OSError:
    problems.append("no %s, the program's %s catalogue" % (program, language))
except Exception as error:
    problems.append("%s is not a catalogue: %s" % (program, error))

for problem in problems:
    print("FAIL: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
END
    rm -rf "$work"
    return "$status"
}
