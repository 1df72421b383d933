#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the checks of .clang-tidy over the project's own sources, as the build
# compiles them, prints every finding once and their count per folder and per check. Exits 1
# when there are findings. scripts/test.sh runs it as a gate.
#   scripts/tidy.sh [folder...]    e.g. scripts/tidy.sh src/png; default: src tests bench
# Its own build in build-tidy/ (or $KARVO_TIDY_BUILD_DIR), so that it can run beside the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${KARVO_TIDY_BUILD_DIR:-build-tidy}
folders=("$@")
[[ ${#folders[@]} -eq 0 ]] && folders=(src tests bench)
for f in "${folders[@]}"; do
    [[ -d "$f" ]] || {
        echo "tidy: no folder $f" >&2
        exit 2
    }
done
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [[ -z "$tidy" || -z "$runner" ]]; then
    echo "tidy: clang-tidy is not installed (scripts/deps.sh --test installs it)" >&2
    exit 2
fi

# The sources include what moc generates, so the build must have run.
KARVO_BUILD_DIR=$dir scripts/build.sh >/dev/null

# Files under the folders (a regular expression on the absolute path, for run-clang-tidy).
pattern="^$root/($(
    IFS='|'
    echo "${folders[*]%/}"
))/"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Options of GCC that clang does not know are not findings.
"$runner" -clang-tidy-binary "$tidy" -p "$dir" -quiet -j "${KARVO_TIDY_JOBS:-$(nproc)}" \
    -extra-arg=-Wno-unknown-warning-option "$pattern" >"$out" 2>/dev/null || true

# One line per finding in the folders (a header's come once per file that includes it, and
# headers of other folders come with them), without colours.
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$out" |
    grep -E "^$root/[^:]+:[0-9]+:[0-9]+: (warning|error): " | sed "s|^$root/||" |
    grep -E "^${pattern#"^$root/"}" | sort -u || true)
if [[ -z "$findings" ]]; then
    echo "tidy: no findings in ${folders[*]}"
    exit 0
fi
echo "$findings"
echo
echo "tidy: $(wc -l <<<"$findings") findings; per folder:"
# src/png/PngFilter.cpp -> src/png; bench/bench_png.cpp -> bench
cut -d: -f1 <<<"$findings" | awk -F/ '{ print (NF > 2 ? $1 "/" $2 : $1) }' |
    sort | uniq -c | awk '{ printf "  %-24s %d\n", $2, $1 }'
echo "tidy: per check:"
grep -oE '\[[A-Za-z0-9.,-]+\]$' <<<"$findings" | sort | uniq -c | sort -rn |
    awk '{ printf "  %-56s %d\n", $2, $1 }'
exit 1
