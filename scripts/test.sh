#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, then runs every gate, in order, stopping at the first that fails:
#   format   the format check (the cheapest failure, before anything is built)
#   shell    shellcheck -S warning over the shell scripts of scripts/, bench/ and .ci/
#   strings  the translations are current with the source strings, none unfinished
#   build    the build with warnings as errors, into build/ (or $KARVO_BUILD_DIR)
#   suite    every test: unit, widget, e2e
#   install  the ways a user installs Karvo (scripts/test-install.sh)
#   tidy     clang-tidy with the checks of .clang-tidy over src, tests and bench: no findings
#   fuzz     each fuzz target of fuzz/ for a bounded time from its seeds (scripts/fuzz.sh)
#   sanitize a build with AddressSanitizer and UndefinedBehaviorSanitizer (<dir>-asan), every test
#   debug    a debug build (<dir>-debug), Qt's assertions on: the unit and widget tests
#   pinned   every test again on two cores of the first build, where timing faults show
# `scripts/test.sh quick` runs the first six only.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KARVO_BUILD_DIR:-build}
quick=false
gates=11
case "${1:-}" in
"") ;;
quick)
    quick=true
    gates=6
    ;;
*)
    echo "usage: scripts/test.sh [quick]" >&2
    exit 2
    ;;
esac

# Each stage's wall time, printed at the end.
timings=()
stage() {
    local name=$1 start=$SECONDS
    shift
    echo "=== $name"
    "$@"
    timings+=("$(printf '%-9s %4d s' "$name" $((SECONDS - start)))")
}
# A run that ends early without an error (a signal to the wrong process, a script changed
# under bash) must not pass: every gate has to have finished.
summary() {
    local status=$?
    echo "=== stage times"
    printf '%s\n' "${timings[@]}"
    if [[ $status -eq 0 && ${#timings[@]} -ne $gates ]]; then
        echo "test.sh: ended after ${#timings[@]} of $gates gates" >&2
        exit 1
    fi
}
trap summary EXIT

suite() {
    local build=$1
    shift
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
}

# Any finding ends the process with an error, so the test fails. Leaks included, but for the
# few of system libraries listed (and explained) in scripts/lsan.supp.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0

sanitize() {
    local build=$dir-asan
    # No benchmarks: they measure nothing worth knowing when instrumented.
    KARVO_BUILD_DIR=$build scripts/build.sh -DKARVO_WERROR=ON -DKARVO_SANITIZE=ON \
        -DKARVO_BUILD_BENCH=OFF
    # The e2e tests start the karvo of their own build; make sure it is the instrumented one
    # (grep reads to the end: an early exit would fail nm with SIGPIPE).
    if ! nm -D --undefined-only "$build/src/app/karvo" | grep __asan_init >/dev/null; then
        echo "$build/src/app/karvo is not built with AddressSanitizer" >&2
        return 1
    fi
    suite "$build"
}

debug() {
    local build=$dir-debug
    # Debug leaves QT_NO_DEBUG undefined, so the Q_ASSERTs in Qt's header templates are compiled
    # into our code; the e2e tests would only repeat the first build's.
    KARVO_BUILD_TYPE=Debug KARVO_BUILD_DIR=$build scripts/build.sh -DKARVO_WERROR=ON \
        -DKARVO_BUILD_BENCH=OFF
    suite "$build" -LE e2e
}

pinned() {
    # nproc counts the cores taskset leaves: two tests at a time.
    taskset -c 0,1 bash -c 'ctest --test-dir "$1" --output-on-failure -j "$(nproc)" --timeout 300' \
        _ "$dir"
}

# Those named *.sh and those whose first line runs a shell.
shell_scripts() {
    local f
    while IFS= read -r -d '' f; do
        if [[ $f == *.sh ]] || head -n1 "$f" | grep -qE '^#!.*[/ ](ba)?sh\b'; then
            printf '%s\0' "$f"
        fi
    done < <(find scripts bench .ci -type f -print0 | sort -z)
}
shell() {
    shell_scripts | xargs -0 shellcheck -S warning
}

scripts/deps.sh --test
stage format scripts/check-format.sh
stage shell shell
stage strings scripts/check-translations.sh
stage build env KARVO_BUILD_DIR="$dir" scripts/build.sh -DKARVO_WERROR=ON
stage suite suite "$dir"
stage install env KARVO_BUILD_DIR="$dir" scripts/test-install.sh
$quick && exit 0
# The first build's compile commands, moc output included.
stage tidy env KARVO_TIDY_BUILD_DIR="$dir" scripts/tidy.sh
stage fuzz env KARVO_FUZZ_BUILD_DIR="$dir-fuzz" scripts/fuzz.sh
stage sanitize sanitize
stage debug debug
stage pinned pinned
