#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's own sources, as the build
# compiles them (compile_commands.json of build/ or $KARVO_BUILD_DIR), prints every finding
# once and their count per folder. Exits 1 when there are findings.
#   scripts/tidy.sh [folder...]    e.g. scripts/tidy.sh src/png; default: src tests bench
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${KARVO_BUILD_DIR:-build}
folders=("$@")
[[ ${#folders[@]} -eq 0 ]] && folders=(src tests bench)
for f in "${folders[@]}"; do
    [[ -d "$f" ]] || { echo "tidy: no folder $f" >&2; exit 2; }
done
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
[[ -n "$tidy" && -n "$runner" ]] || { echo "tidy: clang-tidy is not installed (scripts/deps.sh --test)" >&2; exit 2; }

# The sources include what moc generates, so the build must have run.
KARVO_BUILD_DIR=$dir scripts/build.sh >/dev/null

# Files whose path starts with one of the folders (regular expression for run-clang-tidy).
pattern="^$root/($(IFS='|'; echo "${folders[*]%/}"))/"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# GCC's options that clang does not know are no findings.
"$runner" -clang-tidy-binary "$tidy" -p "$dir" -quiet -j "$(nproc)" \
    -extra-arg=-Wno-unknown-warning-option "$pattern" >"$out" 2>/dev/null || true

# One line per finding (a header's findings come once per file that includes it).
findings=$(grep -E "^$root/[^:]+:[0-9]+:[0-9]+: (warning|error): " "$out" |
    sed "s|^$root/||" | sort -u || true)
if [[ -z "$findings" ]]; then
    echo "tidy: no findings in ${folders[*]}"
    exit 0
fi
echo "$findings"
echo
echo "tidy: findings per folder"
# src/png/PngFilter.cpp:1:2: ... -> src/png
echo "$findings" | cut -d: -f1 | sed -E 's|^([^/]+/[^/]+)/.*|\1|' | sort | uniq -c |
    awk '{ printf "  %-24s %d\n", $2, $1 }'
echo "tidy: findings per check"
echo "$findings" | grep -oE '\[[a-z0-9.,-]+\]$' | sort | uniq -c | sort -rn |
    awk '{ printf "  %-56s %d\n", $2, $1 }'
exit 1
