#!/usr/bin/env bash
# The README and the guides in docs/ say only what is true of this tree:
# - every path they name (in `code`, in a command, or as a link) exists;
#   a path with a * must match at least one file;
# - every script they name answers --help with its usage;
# - every option they give a script is one the script takes: one of its
#   known_options, named in its usage; an option's value, where the usage
#   shows one (--only STAGE), must be a word of its usage or of its source.
# What the scripts take is read from the scripts themselves. Paths inside the
# build folders that the scripts leave behind (named in the "Leaves ..." of
# their --help and ignored by .gitignore: build/, dist/, build-web/, ...)
# exist only after a build: they are not looked for. Neither are paths
# outside the tree (/usr/games, ~/.cache/...), web addresses and Windows paths.
# Usage: tests/scripts/docs_test.sh
# Leaves nothing behind. CTest runs it as scripts.Docs.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
exec python3 - <<'END'
import fnmatch
import glob
import os
import re
import subprocess
import sys

docs = ["README.md"] + sorted(glob.glob("docs/*.md"))
failures = []
checked = {"paths": 0, "scripts": set(), "options": 0}


def fail(where, what):
    failures.append((where, what))


help_cache = {}


def script_help(script):
    """The script's --help: (status, text)."""
    if script not in help_cache:
        try:
            run = subprocess.run(["./" + script, "--help"], stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=20)
            help_cache[script] = (run.returncode, run.stdout + run.stderr)
        except (OSError, subprocess.TimeoutExpired) as error:
            help_cache[script] = (-1, str(error))
    return help_cache[script]


def is_script(path):
    """A script of ours is an executable shell file; a sourced one is not executable."""
    return path.endswith(".sh") and os.path.isfile(path) and os.access(path, os.X_OK)


# The folders a build makes, as .gitignore names them (/build*/, /dist/).
with open(".gitignore", encoding="utf-8") as ignore:
    ignored = [line.strip().strip("/") for line in ignore
               if line.strip().endswith("/") and not line.startswith(("#", "!"))]

# The folders the scripts leave behind, from the "Leaves ..." sentences of
# their usage: the first segments of the paths there, such as build-web from
# build-web/, that are ignored build folders (not scripts/ of "(scripts/package.sh)").
left_behind = set()
for script in sorted(glob.glob("scripts/*.sh") + glob.glob("tests/*/*.sh")):
    if not is_script(script):
        continue
    status, text = script_help(script)
    for sentence in re.findall(r"\bleaves\b(.*?)(?:\.\s|\.$|$)", text, re.I | re.S):
        for word in re.findall(r"[a-z0-9][\w.-]*/", sentence):
            folder = word.split("/")[0]
            if any(fnmatch.fnmatchcase(folder, pattern) for pattern in ignored):
                left_behind.add(folder)


def known_options(script):
    """The options the script's source gives read_options."""
    with open(script, encoding="utf-8") as source:
        found = re.search(r'^\s*known_options="([^"]*)"', source.read(), re.M)
    return set(found.group(1).split()) if found else set()


def code_texts(text):
    """(line, code) for every line of a code block and every inline code span
    (one may run on over a line's end, within its paragraph)."""
    lines = text.split("\n")
    fenced = False
    prose = []  # (line number, text) of the paragraph so far
    for number, line in enumerate(lines, 1):
        previous = lines[number - 2] if number > 1 else ""
        if line.lstrip().startswith("```"):
            fenced = not fenced
            code = None
        elif fenced:
            code = line
        elif line.startswith("    ") and line.strip() and (
                not previous.strip() or previous.startswith("    ")) and not prose:
            code = line
        else:
            code = None
            if line.strip():
                prose.append((number, line))
        if code is not None:
            yield number, code
        if prose and (not line.strip() or number == len(lines)):
            yield from spans(prose)
            prose = []
    if prose:
        yield from spans(prose)


def spans(paragraph):
    joined = "\n".join(line for _, line in paragraph)
    for found in re.finditer(r"(`+)(.+?)\1", joined, re.S):
        number = paragraph[0][0] + joined.count("\n", 0, found.start())
        yield number, found.group(2).replace("\n", " ")


def words_of(code):
    return [w for w in re.split(r"[\s\"'(),;|&<>=]+", code) if w]


def path_word(word):
    """The word as a path of the tree to look for, or None."""
    word = word.rstrip(".:")
    if word.startswith("./"):
        word = word[2:]
    if ("/" not in word or "://" in word or word.startswith(("/", "~", "$", "%", "-"))
            or "\\" in word or "..." in word):
        return None
    if word.split("/")[0] in left_behind:
        return None
    return word


def check_path(where, path, base="."):
    checked["paths"] += 1
    full = os.path.normpath(os.path.join(base, path))
    if "*" in path:
        if not glob.glob(full):
            fail(where, f"{path} matches no file")
    elif not os.path.exists(full):
        fail(where, f"{path} does not exist")
    elif path.endswith("/") and not os.path.isdir(full):
        fail(where, f"{path} is not a folder")


def check_command(where, words):
    """words[0] is a script; the words after it are its arguments."""
    script = words[0]
    checked["scripts"].add(script)
    status, usage = script_help(script)
    if status != 0 or not re.search(r"^Usage: ", usage, re.M):
        fail(where, f"{script} --help gives status {status} and no usage line")
        return
    takes = known_options(script) | {"-h", "--help"}
    with open(script, encoding="utf-8") as source:
        source_text = source.read()
    rest = words[1:]
    for index, word in enumerate(rest):
        if not word.startswith("-") or word == "-":
            continue
        option = word.split("=")[0]
        checked["options"] += 1
        if option not in takes:
            fail(where, f"{script} takes no option {option} (its options: "
                        f"{' '.join(sorted(takes))})")
            continue
        if option not in ("-h", "--help") and not re.search(
                r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", usage):
            fail(where, f"{script} --help does not name {option}")
            continue
        # A value, where the usage shows one (--only STAGE, not PKG...).
        shown = re.search(re.escape(option) + r" ([A-Z][A-Z_]+)(\.\.\.)?", usage)
        if shown and not shown.group(2) and index + 1 < len(rest):
            value = rest[index + 1]
            if value.startswith("-") or value == shown.group(1):
                continue
            word_re = r"(?<![\w-])" + re.escape(value) + r"(?![\w-])"
            if not re.search(word_re, usage) and not re.search(word_re, source_text):
                fail(where, f"{script} {option} takes no {value}")


for doc in docs:
    with open(doc, encoding="utf-8") as file:
        text = file.read()
    for number, code in code_texts(text):
        where = f"{doc}:{number}"
        # Each command apart: a script's arguments end at |, ;, && or ||.
        for command in re.split(r"\|\||&&|[|;]", code):
            words = words_of(command)
            for position, word in enumerate(words):
                path = path_word(word)
                if path is None:
                    continue
                check_path(where, path)
                if is_script(path):
                    check_command(where, [path] + words[position + 1:])
    # Links and pictures: relative to the file that holds them.
    for number, line in enumerate(text.split("\n"), 1):
        for target in re.findall(r"\]\(([^)\s]+)\)", line):
            target = target.split("#")[0]
            if target and not re.match(r"[a-z]+:", target):
                check_path(f"{doc}:{number}", target, os.path.dirname(doc))

# In the order of the files and their lines.
def place(failure):
    doc, line = failure[0].rsplit(":", 1)
    return docs.index(doc), int(line)


for where, what in sorted(set(failures), key=place):
    print(f"FAIL: {where}: {what}", file=sys.stderr)
if failures:
    sys.exit(1)
print(f"{len(docs)} files: {checked['paths']} paths exist, {len(checked['scripts'])} scripts "
      f"answer --help, {checked['options']} options are theirs "
      f"(not looked for, inside: {' '.join(sorted(left_behind))})")
END
