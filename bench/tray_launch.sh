#!/usr/bin/env bash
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

BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-15}
KARVO=$BUILD/src/app/karvo
WATCHER=$BUILD/tests/e2e/e2e_tray_watcher
for f in "$KARVO" "$WATCHER"; do
    [[ -x $f ]] || { echo "missing $f: build first (with the tests)" >&2; exit 1; }
done
for p in Xvfb dbus-daemon; do
    command -v $p >/dev/null || { echo "missing $p: scripts/deps.sh --test" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/karvo-tray-bench-XXXXXX)
PIDS=()
cleanup() {
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null || true
        wait "${PIDS[i]}" 2>/dev/null || true
    done
}
trap 'cleanup; rm -rf "$WORK"' EXIT

median() { sort -n | awk '{a[NR] = $1} END {if (NR == 0) print "n/a"; else if (NR % 2) printf "%.1f", a[(NR + 1) / 2]; else printf "%.1f", (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
range() { sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {if (NR) printf "%.1f-%.1f", lo, hi}'; }

mkfifo "$WORK/displayfd"
Xvfb -screen 0 1920x1080x24 -nolisten tcp -noreset -displayfd 3 3>"$WORK/displayfd" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
read -r -t 15 n <"$WORK/displayfd"
export DISPLAY=:$n
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=4 4>"$WORK/bus.pid")
PIDS+=($(cat "$WORK/bus.pid"))
export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/home/.config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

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
