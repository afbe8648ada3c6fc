#!/usr/bin/env bash
# clang-tidy over src/ with the checks of .clang-tidy, from the compile
# commands of the build tree given ($1). Any finding fails; a NOLINT needs its
# reason beside it.
cd "$(dirname "$0")/.." || exit 2
build=${1:?build tree}
if ! command -v run-clang-tidy >/dev/null || ! command -v clang-tidy >/dev/null; then
    echo "clang-tidy is not installed (tools/install-deps.sh installs it)" >&2
    exit 1
fi
tmp=$(mktemp -d /tmp/dustlap-tidy-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# clang does not know GCC's own tuning options; they change no meaning.
sed 's/ -fvect-cost-model=dynamic//g' "$build/compile_commands.json" >"$tmp/compile_commands.json" || exit 2
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
# The build's -Werror makes clang's own, other warnings into errors here.
run-clang-tidy -p "$tmp" -j "$jobs" -quiet -extra-arg=-Wno-error "$PWD/src/.*\.cpp$" >"$tmp/out" 2>&1
rc=$?
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$tmp/out" | grep -E '(warning|error):' | sort -u)
if [ $rc -ne 0 ] || [ -n "$findings" ]; then
    echo "clang-tidy findings in src/:" >&2
    echo "${findings:-$(tail -20 "$tmp/out")}" >&2
    exit 1
fi
exit 0
