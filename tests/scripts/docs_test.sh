#!/usr/bin/env bash
# The README and the guides in docs/ say only what is true of this tree:
# - every path they name (in `code`, in a command, as a link, or in plain
#   prose when it starts with one of the tree's folders) exists; a path with
#   a * must match at least one file;
# - every bare file name in code (`Words.cpp`, `kandrel.exe`) is the name of
#   a file in the tree, or one that the tree's scripts, build files or code
#   name (what a build makes, a system header);
# - every CTest name in code (`scripts.Docs`, the regular expression of
#   `ctest -R`) is one that `ctest -N` lists in the build folder;
# - every script they name answers --help with its usage;
# - every option they give a script is one the script takes: one of its
#   known_options, named in its usage; an option's value, where the usage
#   shows one (--only STAGE), must be a word of its usage or of its source.
# What the scripts take is read from the scripts themselves. Paths inside the
# build folders that the scripts leave behind (named in the "Leaves ..." of
# their --help and ignored by .gitignore: build/, dist/, build-web/, ...)
# exist only after a build: their last segment (dist/SHA256SUMS, with <version>
# or * standing for any word) must be a name that the scripts, build files
# or code use. Paths outside the tree (/usr/games, ~/.cache/...), web
# addresses and Windows paths are not looked for. The tree is what git
# tracks (without git: the files outside the build folders). BUILD_DIR picks
# the build folder whose CTest names count (build); without one, CTest names
# are not looked for.
# Usage: tests/scripts/docs_test.sh [FILE...]
#   FILE...  the Markdown files to read instead of the README and docs/*.md
#            (tests/scripts/docs_fixtures_test.sh gives it copies)
# Leaves nothing behind. CTest runs it as scripts.Docs, in its own build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
exec python3 - "$@" <<'END'
import fnmatch
import glob
import os
import re
import subprocess
import sys

docs = sys.argv[1:] or ["README.md"] + sorted(glob.glob("docs/*.md"))
failures = []
checked = {"paths": 0, "scripts": set(), "options": 0, "names": 0, "tests": 0,
           "outputs": 0}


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


def tracked_files():
    """The files of the tree: git's, or without git every file outside the build folders."""
    try:
        listing = subprocess.run(["git", "ls-files", "-z"], capture_output=True, text=True,
                                 check=True).stdout
        return [f for f in listing.split("\0") if f and os.path.isfile(f)]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for top, folders, files in os.walk("."):
            folders[:] = [f for f in folders if f not in (".git", "node_modules")
                          and not any(fnmatch.fnmatchcase(f, p) for p in ignored)]
            found += [os.path.relpath(os.path.join(top, f)) for f in files]
        return found


tracked = tracked_files()
tracked_names = {os.path.basename(f) for f in tracked}
top_folders = {f.split("/")[0] for f in tracked if "/" in f}
# The extensions a file name can have here: the tree's own and what a build makes.
extensions = {f.rsplit(".", 1)[1] for f in tracked_names if "." in f.strip(".")}
extensions |= {"exe", "dll", "zip", "deb", "wasm", "so", "a", "o", "gz", "js", "png"}

# The words the scripts, build files and code use, and their templates:
# kandrel_${version}_amd64.deb stands for every name with a word in place of
# ${version}. A template must start with a name of its own: ${name}.cpp
# would stand for every file name at all.
code_words = set()
templates = []
for name in tracked:
    # The docs, and the docs check's own tests with their wrong names, are no evidence.
    if name == "README.md" or name.startswith(("docs/", "tests/scripts/docs_")):
        continue
    try:
        with open(name, encoding="utf-8", errors="ignore") as source:
            content = source.read(1 << 20)
    except OSError:
        continue
    code_words.update(re.findall(r"[\w.+-]+", content))
    for word in set(re.findall(r"[\w.+-]*(?:\$\{?\w+\}?|@\w+@)[\w.+${}@-]*", content)):
        parts = re.split(r"\$\{?\w+\}?|@\w+@", word)
        if re.match(r"[A-Za-z][\w+-]{2}", parts[0]):
            templates.append(re.compile(r"[\w.+-]+".join(re.escape(p) for p in parts)))


def is_used_name(name):
    """Whether the tree's files or their code use the name; <x> and * stand for any word."""
    if "*" in name and not re.search(r"<[^>]*>", name):
        return any(fnmatch.fnmatchcase(w, name) for w in tracked_names | code_words)
    sample = re.sub(r"<[^>]*>|\*", "x0", name)
    return (sample in tracked_names or sample in code_words
            or any(t.fullmatch(sample) for t in templates))


def ctest_names():
    """The names `ctest -N` lists in the build folder, or None without one."""
    build = os.environ.get("BUILD_DIR", "build")
    if not os.path.isfile(os.path.join(build, "CTestTestfile.cmake")):
        return None
    run = subprocess.run(["ctest", "--test-dir", build, "-N"], capture_output=True, text=True)
    return [m.group(1) for m in re.finditer(r"^\s*Test\s+#\d+: (\S+)", run.stdout, re.M)]


tests = ctest_names()
test_prefixes = {t.split(".")[0] for t in tests or []}


def check_test_name(where, name, regex=False):
    checked["tests"] += 1
    if regex:
        try:
            found = any(re.search(name, t) for t in tests)
        except re.error:
            found = False
        if not found:
            fail(where, f"ctest -R {name} matches no CTest name")
    elif not any(fnmatch.fnmatchcase(t, name) for t in tests):
        fail(where, f"{name} is no CTest name (ctest -N)")


def check_build_output(where, path):
    """A path inside a build folder: its last segment must be a name the tree uses."""
    last = path.rstrip("/").split("/")[-1]
    checked["outputs"] += 1
    if "/" in path.rstrip("/") and not is_used_name(last):
        fail(where, f"{path}: no script, build file or code makes {last}")


def check_bare_name(where, word):
    checked["names"] += 1
    if not is_used_name(word):
        fail(where, f"{word} is no file of the tree, and no script or code names it")


def known_options(script):
    """The options the script's source gives read_options."""
    with open(script, encoding="utf-8") as source:
        found = re.search(r'^\s*known_options="([^"]*)"', source.read(), re.M)
    return set(found.group(1).split()) if found else set()


def texts(text):
    """(kind, line, text): ("code", ...) for every line of a code block and
    every inline code span (one may run on over a line's end, within its
    paragraph), ("prose", ...) for every other line, its code spans and link
    targets taken out."""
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
            yield "code", number, code
        if prose and (not line.strip() or number == len(lines)):
            yield from spans(prose)
            prose = []
    if prose:
        yield from spans(prose)


def spans(paragraph):
    joined = "\n".join(line for _, line in paragraph)
    code = r"(`+)(.+?)\1"
    for found in re.finditer(code, joined, re.S):
        number = paragraph[0][0] + joined.count("\n", 0, found.start())
        yield "code", number, found.group(2).replace("\n", " ")
    # Blanked out, not removed, so that every line keeps its number.
    rest = re.sub(code, lambda m: re.sub(r"[^\n]", " ", m.group(0)), joined, flags=re.S)
    rest = re.sub(r"\]\([^)\s]*\)", "]", rest)
    for offset, line in enumerate(rest.split("\n")):
        yield "prose", paragraph[0][0] + offset, line


def words_of(code):
    return [w for w in re.split(r"[\s\"'(),;|&<>=]+", code) if w]


def path_word(word):
    """The word as a path of the tree, or of a build folder, to look for; or None."""
    word = word.rstrip(".:!?")
    if word.startswith("./"):
        word = word[2:]
    if ("/" not in word or "://" in word or word.startswith(("/", "~", "$", "%", "-"))
            or "\\" in word or "..." in word):
        return None
    return word


def in_build_folder(path):
    return path.split("/")[0] in left_behind


def file_name(word):
    """The word as a bare file name (Words.cpp, kandrel-win64.zip), or None."""
    word = word.rstrip(".:!?")
    found = re.fullmatch(r"[\w*+-][\w.*+-]*\.([a-z][a-z0-9]{0,4})", word)
    return word if found and found.group(1) in extensions else None


def test_name(word):
    """The word as a CTest name (scripts.Docs, game.FrameTest.*, a11y.Desks/NoListener.*),
    or None. After the area, GoogleTest's names start with a capital, unlike extensions."""
    word = word.rstrip(".:!?")
    if re.fullmatch(r"\w+(\.[A-Z*][\w*/]*)+", word) and word.split(".")[0] in test_prefixes:
        return word
    return None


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
    for kind, number, code in texts(text):
        where = f"{doc}:{number}"
        if kind == "prose":
            # Only what starts with a folder of ours: prose says X11/XWayland and IBT/SHSTK.
            for word in words_of(code):
                path = path_word(word.strip("*_"))
                if path is None or path.split("/")[0] not in top_folders | left_behind:
                    continue
                if in_build_folder(path):
                    check_build_output(where, path)
                else:
                    check_path(where, path)
            continue
        # Each command apart: a script's arguments end at |, ;, && or ||.
        for command in re.split(r"\|\||&&|[|;]", code):
            words = words_of(command)
            for position, word in enumerate(words):
                path = path_word(word)
                if tests is not None and position > 0 and words[position - 1] == "-R" and (
                        "ctest" in words[:position]):
                    check_test_name(where, word, regex=True)
                elif tests is not None and test_name(word):
                    check_test_name(where, test_name(word))
                elif path is not None and in_build_folder(path):
                    check_build_output(where, path)
                elif path is not None:
                    check_path(where, path)
                    if is_script(path):
                        check_command(where, [path] + words[position + 1:])
                elif file_name(word):
                    check_bare_name(where, file_name(word))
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
if tests is None:
    test_names = "CTest names not looked for (no build folder)"
else:
    test_names = f"{checked['tests']} CTest names are ctest -N names"
print(f"{len(docs)} files: {checked['paths']} paths exist, {checked['names']} file names and "
      f"{checked['outputs']} build outputs are the tree's, {test_names}, "
      f"{len(checked['scripts'])} scripts answer --help, {checked['options']} options are theirs "
      f"(build folders: {' '.join(sorted(left_behind))})")
END
