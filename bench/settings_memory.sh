#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the resident instance keeps of its settings window once the window is closed, on a
# private Xvfb and session bus:
#
#   bench/settings_memory.sh [BUILD_DIR] [CYCLES]
#   taskset -c 0,1 bench/settings_memory.sh build 5
#
# The instance starts as at a login (no window) and settles; then a second `karvo` opens the
# settings window, Ctrl+W closes it, CYCLES times. RSS (VmRSS) is read 3 s after the window
# shows and 33 s after it closed (the code and font pages it touched go 30 s after a close).
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

BUILD=$(cd "${1:-build}" && pwd)
CYCLES=${2:-5}
KARVO=$BUILD/src/app/karvo
[[ -x $KARVO ]] || { echo "missing $KARVO: build first" >&2; exit 1; }
require_programs Xvfb dbus-daemon xdotool

WORK=$(mktemp -d /tmp/karvo-settings-bench-XXXXXX)
trap 'cleanup; rm -rf "$WORK"' EXIT

start_xvfb_session

rss() { awk '$1 == "VmRSS:" {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }
shown() { xdotool search --onlyvisible --name '^(General|Shortcuts|About)$' >/dev/null 2>&1; }
waitFor() { # condition, what
    for _ in $(seq 3000); do "$1" && return 0; sleep 0.01; done
    echo "timed out waiting for $2" >&2; exit 1
}
gone() { ! shown; }

"$KARVO" --autostart >"$WORK/karvo.out" 2>&1 &
pid=$!
PIDS+=("$pid")
# Past the launch and the warm-up capture a second after it.
sleep 4
before=$(rss)
open=""
after=()
for ((i = 1; i <= CYCLES; i++)); do
    "$KARVO"
    waitFor shown "the settings window"
    sleep 3
    [[ -n $open ]] || open=$(rss)
    xdotool key ctrl+w
    waitFor gone "the window to close"
    # Past the idle release after a close (SettingsScene::idleDelayMs).
    sleep 33
    after+=("$(rss)")
done
"$KARVO" quit >/dev/null 2>&1 || true

echo "| Figure | RSS |"
echo "|---|---|"
echo "| idle instance before the first window | $before MB |"
echo "| the settings window open (first time) | $open MB |"
echo "| after the first close | ${after[0]} MB ($(awk -v a="${after[0]}" -v b="$before" 'BEGIN {printf "%+.1f", a - b}') MB) |"
echo "| after $CYCLES closes | ${after[-1]} MB ($(awk -v a="${after[-1]}" -v b="$before" 'BEGIN {printf "%+.1f", a - b}') MB) |"
