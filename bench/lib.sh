# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# What the benchmark scripts share; sourced, not run.

# Every program named must be on PATH.
require_programs() {
    local p
    for p in "$@"; do
        command -v "$p" >/dev/null || { echo "missing $p: scripts/deps.sh --test" >&2; exit 1; }
    done
}

# The processes a script started, ended last first by cleanup.
PIDS=()
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null || true
        wait "${PIDS[i]}" 2>/dev/null || true
    done
    PIDS=()
}

median() { sort -n | awk '{a[NR] = $1} END {if (NR == 0) print "n/a"; else if (NR % 2) printf "%.1f", a[(NR + 1) / 2]; else printf "%.1f", (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
range() { sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {if (NR) printf "%.1f-%.1f", lo, hi}'; }

# A private Xvfb (1920x1080, or the size given) and session bus, and a home and runtime folder
# of their own, all in $WORK; exported for the programs the script starts.
start_xvfb_session() {
    local n size=${1:-1920x1080}
    mkfifo "$WORK/displayfd"
    Xvfb -screen 0 "${size}x24" -nolisten tcp -noreset -displayfd 3 3>"$WORK/displayfd" >"$WORK/xvfb.log" 2>&1 &
    PIDS+=($!)
    read -r -t 15 n <"$WORK/displayfd"
    export DISPLAY=:$n
    export DBUS_SESSION_BUS_ADDRESS
    DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=4 4>"$WORK/bus.pid")
    PIDS+=("$(cat "$WORK/bus.pid")")
    export HOME=$WORK/home XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/home/.config
    mkdir -p "$HOME/.config" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}
