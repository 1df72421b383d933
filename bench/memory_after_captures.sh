#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Memory of the resident instance around captures, on a private 3840x2160 Xvfb and session bus
# with the tests' StatusNotifierWatcher standing in for a panel (the tray icon shown):
#
#   bench/memory_after_captures.sh [BUILD_DIR] [ROUNDS]
#   taskset -c 0,1 bench/memory_after_captures.sh build 3
#
# Each round starts two fresh instances, one after the other:
# (a) idle RSS with the tray, 3 s after the launch;
# (b) RSS 1 s after a copy of the whole screen in image mode (over a photo-like wallpaper);
# (c) RSS 70 s after the last of three such copies, Karvo still owning the clipboard;
# then the second instance: its idle RSS (a'), and
# (d) RSS 70 s after an editor capture (normal mode: a selection, its text recognized, then
#     Escape).
# The figures to hold: (a) <= 25 MB, (b) <= (a) + 40 MB, (c) <= 30 MB, (d) <= (a') + 5 MB.
# Pages of libraries that other processes map too cannot be paged out: on a machine where
# other Qt programs run, RSS is higher by what they share; the private part (RssAnon) is not.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${2:-3}
KARVO=$BUILD/src/app/karvo
MAPWATCH=$BUILD/bench/tools/bench_mapwatch
WATCHER=$BUILD/tests/e2e/e2e_tray_watcher
for f in "$KARVO" "$MAPWATCH" "$WATCHER"; do
    [[ -x $f ]] || { echo "missing $f: build first (with the tests)" >&2; exit 1; }
done
require_programs Xvfb dbus-daemon xdotool

WORK=$(mktemp -d /tmp/karvo-memory-bench-XXXXXX)
trap 'cleanup; rm -rf "$WORK"' EXIT

start_xvfb_session 3840x2160
SOCKET=$XDG_RUNTIME_DIR/app.karvo.Karvo.socket
"$MAPWATCH" --wallpaper
"$WATCHER" --log "$WORK/watcher.log" >"$WORK/watcher.out" 2>&1 &
PIDS+=($!)
for _ in $(seq 500); do grep -q ready "$WORK/watcher.out" 2>/dev/null && break; sleep 0.01; done

rss_mb() { awk '$1 == "VmRSS:" {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
anon_mb() { awk '$1 == "RssAnon:" {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
overlays_gone() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name '^Karvo Capture$' >/dev/null 2>&1 || return 0
        sleep 0.01
    done
}

start_instance() {
    KARVO_TRACE=1 "$KARVO" --autostart >"$WORK/karvo.out" 2>"$WORK/trace.log" &
    pid=$!
    PIDS+=("$pid")
    for _ in $(seq 500); do [[ -S $SOCKET ]] && break; sleep 0.01; done
    [[ -S $SOCKET ]] || { echo "karvo did not start" >&2; cat "$WORK/karvo.out" >&2; exit 1; }
    sleep 3 # start-up and the warm-up capture a second in settled
}
stop_instance() {
    "$KARVO" quit >/dev/null 2>&1 || kill $pid
    wait $pid 2>/dev/null || true
}

idle=() idleanon=() copy1=() copies70=() copies70anon=() idle2=() idle2anon=() editor70=() editor70anon=()
for ((r = 0; r < ROUNDS; r++)); do
    start_instance
    idle+=("$(rss_mb $pid)")
    idleanon+=("$(anon_mb $pid)")
    for ((i = 0; i < 3; i++)); do
        "$MAPWATCH" --socket "$SOCKET" --request "capture image" --drag 4,4,3835,2155 >/dev/null
        overlays_gone
        sleep 1
        ((i == 0)) && copy1+=("$(rss_mb $pid)")
        sleep 1
    done
    sleep 68
    copies70+=("$(rss_mb $pid)")
    copies70anon+=("$(anon_mb $pid)")
    stop_instance

    start_instance
    idle2+=("$(rss_mb $pid)")
    idle2anon+=("$(anon_mb $pid)")
    # An editor capture: a selection over the wallpaper, its recognition, then Escape.
    "$MAPWATCH" --socket "$SOCKET" --request "capture normal" >/dev/null
    xdotool mousemove 400 400 mousedown 1 mousemove 900 700 mousemove 1400 900 sleep 0.05 mouseup 1
    sleep 3 # the recognizer loaded and done
    xdotool key Escape
    overlays_gone
    sleep 70
    editor70+=("$(rss_mb $pid)")
    editor70anon+=("$(anon_mb $pid)")
    stop_instance
done

m() { printf '%s\n' "$@" | median; }
rg() { printf '%s\n' "$@" | range; }
echo "| Memory of the resident instance, 3840x2160, $ROUNDS rounds, $(nproc) cores | RSS: median (range) MB | of it private: median MB |"
echo "|---|---|---|"
echo "| (a) idle, with the tray | $(m "${idle[@]}") ($(rg "${idle[@]}")) | $(m "${idleanon[@]}") |"
echo "| (b) 1 s after a copy of the whole screen | $(m "${copy1[@]}") ($(rg "${copy1[@]}")) | |"
echo "| (c) 70 s after the last of three copies, owning the clipboard | $(m "${copies70[@]}") ($(rg "${copies70[@]}")) | $(m "${copies70anon[@]}") |"
echo "| (a') idle, a second instance | $(m "${idle2[@]}") ($(rg "${idle2[@]}")) | $(m "${idle2anon[@]}") |"
echo "| (d) 70 s after an editor capture | $(m "${editor70[@]}") ($(rg "${editor70[@]}")) | $(m "${editor70anon[@]}") |"
