#!/usr/bin/env bash
# The docs check (tests/scripts/docs_test.sh) on copies of the README and the
# guides, each with one paragraph added: one that names only what exists
# must pass, and each that names one thing that does not (a bare file name,
# a CTest name, the expression of ctest -R, a path in plain prose, a build
# output) must fail with the line that names it. A docs check that misses one
# of them passes today's docs just as well as a working one. BUILD_DIR picks
# the build folder whose CTest names count (build); without one, the CTest
# cases are left out.
# Usage: tests/scripts/docs_fixtures_test.sh
# Leaves nothing behind. CTest runs it as scripts.DocsFixtures.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/options.sh
read_options "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tests=yes
[ -f "${BUILD_DIR:-build}/CTestTestfile.cmake" ] || tests=
failed=0
checked=0

# want @ needs CTest @ the line its failure starts with @ the paragraph added to docs/code.md
while IFS=@ read -r want needs_tests failure paragraph; do
    [ -z "$needs_tests" ] || [ -n "$tests" ] || continue
    rm -rf "$work/copy"
    mkdir "$work/copy"
    cp -r README.md docs "$work/copy/"
    printf '\n%s\n' "$paragraph" >>"$work/copy/docs/code.md"
    mapfile -t docs < <(ls "$work/copy/README.md" "$work/copy/docs/"*.md)
    status=0
    bash tests/scripts/docs_test.sh "${docs[@]}" >"$work/said" 2>&1 || status=$?
    checked=$((checked + 1))
    where="FAIL: $work/copy/docs/code.md:"
    if [ "$want" = pass ] && [ "$status" -ne 0 ]; then
        echo "FAIL: the docs check refuses: $paragraph" >&2
        sed 's/^/    /' "$work/said" >&2
        failed=1
    elif [ "$want" = fail ] && ! grep -q "^${where}[0-9]*: $failure" "$work/said"; then
        echo "FAIL: the docs check passes (status $status): $paragraph" >&2
        sed 's/^/    /' "$work/said" >&2
        failed=1
    fi
done <<'END'
pass@@@Prose names tests/scripts/docs_test.sh, code `Words.cpp` and `kandrel-win64.zip`.
pass@@@Builds leave `build-web/kandrel.wasm` and `dist/kandrel_<version>_amd64.deb`.
pass@yes@@CTest runs `scripts.Docs`, and `(cd build && ctest -R a11y.Orca)` runs one case.
pass@yes@@`a11y.Desks/NoListener.*` and `game.FrameTest.*` are CTest names, `Scale.cpp` a file.
fail@@Wrods.cpp is no file of the tree@The words are made in `Wrods.cpp`.
fail@yes@scripts.Doc is no CTest name@CTest runs it as `scripts.Doc`.
fail@yes@ctest -R a11y.Orka matches no CTest name@One case: `(cd build && ctest -R a11y.Orka)`.
fail@@scripts/screenshot.sh does not exist@The pictures are taken by scripts/screenshot.sh.
fail@@build-web/kandrel.wsm: no script@The page's program is `build-web/kandrel.wsm`.
END
[ "$failed" -eq 0 ] || exit 1
note=
[ -n "$tests" ] || note=", without the CTest cases: no build folder"
echo "the docs check passes the good paragraphs and refuses each wrong one ($checked cases$note)"
