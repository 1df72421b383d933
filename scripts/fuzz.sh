#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets of fuzz/ with clang into build-fuzz/ (or $KARVO_FUZZ_BUILD_DIR) and
# runs each from its seed corpus for a bounded time with a fixed seed: any crash, sanitizer
# finding, leak or time-out fails. A finding is left in <build>/findings/<target>/ to reproduce
# with `<build>/fuzz/fuzz_<target> <file>`; it then becomes a unit test row.
#   KARVO_FUZZ_SECONDS  time per target (60)
#   KARVO_FUZZ_TARGETS  the targets to run, space-separated (all)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KARVO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${KARVO_FUZZ_SECONDS:-60}
targets=${KARVO_FUZZ_TARGETS:-"instance_request shortcut_json update_feed archive_members text_image"}

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKARVO_FUZZ=ON -DKARVO_WERROR=ON >/dev/null
cmake --build "$dir"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
# The text path loads Qt's image plugins, never a display.
export QT_QPA_PLATFORM=offscreen

failed=()
for target in $targets; do
    echo "--- $target: ${seconds} s"
    # Found inputs go to a scratch corpus: the committed seeds stay as they are.
    work=$dir/corpus/$target
    findings=$dir/findings/$target
    rm -rf "$work" "$findings"
    mkdir -p "$work" "$findings"
    extra=()
    # Qt's threads and caches allocate across runs, so that libFuzzer would scan for leaks
    # after most of them (five sixths of the time): leaks are looked for once, at the end.
    [[ $target == text_image ]] && extra=(-detect_leaks=0)
    if ! "$dir/fuzz/fuzz_$target" -seed=1 -max_total_time="$seconds" -timeout=25 \
        -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 "${extra[@]}" \
        -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" \
        >"$dir/$target.log" 2>&1; then
        tail -n 60 "$dir/$target.log"
        echo "fuzz.sh: $target found a fault, kept in $findings/" >&2
        failed+=("$target")
        continue
    fi
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$dir/$target.log" |
        tr '\n' ' '
    echo
done
if [[ ${#failed[@]} -ne 0 ]]; then
    echo "fuzz.sh: faults found by: ${failed[*]}" >&2
    exit 1
fi
