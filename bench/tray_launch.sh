#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Launch of the resident instance with its tray icon, on a private Xvfb and session bus with
# the tests' StatusNotifierWatcher standing in for a panel:
#
#   bench/tray_launch.sh [BUILD_DIR] [RUNS]
#   taskset -c 0,1 bench/tray_launch.sh build 15
#
# (a) process start -> the tray item registered with the watcher (its RegisterStatusNotifierItem
#     call), over RUNS launches of `karvo --autostart`;
# (b) RSS of the instance two seconds after the launch, tray shown, nothing else open.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-15}
KARVO=$BUILD/src/app/karvo
WATCHER=$BUILD/tests/e2e/e2e_tray_watcher
for f in "$KARVO" "$WATCHER"; do
    [[ -x $f ]] || { echo "missing $f: build first (with the tests)" >&2; exit 1; }
done
require_programs Xvfb dbus-daemon

WORK=$(mktemp -d /tmp/karvo-tray-bench-XXXXXX)
trap 'cleanup; rm -rf "$WORK"' EXIT

start_xvfb_session

"$WATCHER" --log "$WORK/watcher.log" >"$WORK/watcher.out" 2>&1 &
PIDS+=($!)
for _ in $(seq 500); do grep -q ready "$WORK/watcher.out" 2>/dev/null && break; sleep 0.01; done

registered=()
rss=""
for ((i = 0; i <= RUNS; i++)); do
    : >"$WORK/watcher.log"
    start=$(date +%s%N)
    "$KARVO" --autostart >"$WORK/karvo.out" 2>&1 &
    pid=$!
    for _ in $(seq 1000); do grep -q '^registered' "$WORK/watcher.log" && break; sleep 0.002; done
    at=$(awk '$1 == "registered" {print $3; exit}' "$WORK/watcher.log")
    [[ -n $at ]] || { echo "the tray item did not register" >&2; cat "$WORK/karvo.out" >&2; exit 1; }
    ((i > 0)) && registered+=("$(awk -v a="$at" -v s="$start" 'BEGIN {printf "%.2f", (a - s) / 1e6}')")
    if ((i == RUNS)); then
        sleep 2
        rss=$(awk '$1 == "VmRSS:" {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
    fi
    "$KARVO" quit >/dev/null 2>&1 || kill $pid
    wait $pid 2>/dev/null || true
done

echo "| Figure | median (range) |"
echo "|---|---|"
echo "| (a) \`karvo --autostart\` start -> tray item registered | $(printf '%s\n' "${registered[@]}" | median) ms ($(printf '%s\n' "${registered[@]}" | range)) |"
echo "| (b) idle RSS with the tray icon, 2 s after launch | $rss MB |"
