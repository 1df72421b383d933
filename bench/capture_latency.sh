#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Capture latency and memory of the real karvo binary on private X servers.
#
#   bench/capture_latency.sh [BUILD_DIR] [RUNS]
#   taskset -c 0,1 bench/capture_latency.sh build 15     # the 2-core figures
#
# (a) request reaching the running instance -> first overlay mapped, for one 1920x1080
#     monitor, one 3840x2160 monitor and two monitors (Xorg dummy, needs root): the outside
#     view (bench_mapwatch writes the request to the socket and waits for the MapNotify) and
#     the instance's own view (KARVO_TRACE "first-overlay-shown");
# (b) start of a forwarding `karvo capture` process -> first overlay mapped, at 3840x2160;
# (c) RSS of the resident instance: idle, and with a capture open at 3840x2160;
# (d) a copy of the whole 3840x2160 screen in image mode, over a photo-like wallpaper: the
#     mouse release (XTEST) -> every overlay unmapped, and -> image/png offered on the
#     clipboard (XFixes owner change, then TARGETS);
# (e) release of a recorded global shortcut (Ctrl+Shift+A held with xdotool, its A released
#     through XTEST by bench_mapwatch) -> first overlay mapped, at 3840x2160;
# (f) RSS just after the idle release a minute after the last capture (a few copies first),
#     and (g) request -> first overlay mapped for the capture after that, at 3840x2160
#     (IDLE_ROUNDS times, default 1).
# The first capture of an instance is reported apart (cold); medians are over the others.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-15}
KARVO=$BUILD/src/app/karvo
MAPWATCH=$BUILD/bench/tools/bench_mapwatch
PATTERN=$BUILD/tests/e2e/e2e_pattern_window
for f in "$KARVO" "$MAPWATCH"; do
    [[ -x $f ]] || { echo "missing $f: build first" >&2; exit 1; }
done
require_programs Xvfb xdotool

WORK=$(mktemp -d /tmp/karvo-bench-XXXXXX)
trap 'cleanup; rm -rf "$WORK"' EXIT

# start_server xvfb WxH [bare] | start_server xorg: sets DISPLAY. "bare": without the pattern
# window, whose root pattern would replace a wallpaper painted afterwards.
start_server() {
    local fifo=$WORK/displayfd
    rm -f "$fifo" && mkfifo "$fifo"
    if [[ $1 == xvfb ]]; then
        Xvfb -screen 0 "$2x24" -nolisten tcp -noreset -displayfd 3 3>"$fifo" >"$WORK/server.log" 2>&1 &
    else
        cp "$SRC/tests/e2e/xorg-dummy.conf" "$WORK/xorg.conf"
        Xorg -config "$WORK/xorg.conf" -logfile "$WORK/xorg.log" -noreset -nolisten tcp \
            -displayfd 3 3>"$fifo" >"$WORK/server.log" 2>&1 &
    fi
    PIDS+=($!)
    local n
    read -r -t 15 n <"$fifo"
    export DISPLAY=:$n
    if [[ $1 == xorg ]]; then
        xrandr --fb 3840x1200 >/dev/null
        xrandr --setmonitor L 1920/508x1200/317+0+0 DUMMY0 >/dev/null
        xrandr --setmonitor R 1920/508x1080/286+1920+0 none >/dev/null
    fi
    if [[ -x $PATTERN && ${3:-} != bare ]]; then
        "$PATTERN" >/dev/null 2>&1 &
        PIDS+=($!)
    fi
    xdotool mousemove 100 100
}

# start_karvo [QT_SCREEN_SCALE_FACTORS]: the resident instance, KARVO_PID once it listens.
start_karvo() {
    export XDG_RUNTIME_DIR=$WORK/run-$DISPLAY HOME=$WORK/home
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME/.config" && chmod 700 "$XDG_RUNTIME_DIR"
    # Ctrl+Shift+A starts a normal capture, as if recorded in the settings window.
    printf '[General]\nGlobalShortcuts_captureScreenshot="{\\"carbonKeyCode\\":0,\\"carbonModifiers\\":768}"\n' \
        >"$HOME/.config/app.karvo.Karvo.conf"
    SOCKET=$XDG_RUNTIME_DIR/app.karvo.Karvo.socket
    TRACE=$WORK/trace-$DISPLAY.log
    QT_SCREEN_SCALE_FACTORS=${1:-} KARVO_TRACE=1 "$KARVO" --autostart >"$WORK/karvo.out" 2>"$TRACE" &
    KARVO_PID=$!
    PIDS+=("$KARVO_PID")
    for _ in $(seq 500); do [[ -S $SOCKET ]] && break; sleep 0.01; done
    [[ -S $SOCKET ]] || { echo "karvo did not start" >&2; cat "$TRACE" >&2; exit 1; }
    sleep 2 # let start-up (and the warm-up capture a second in) settle before the idle figure
}

end_capture() {
    xdotool key Escape
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name '^Karvo Capture$' >/dev/null 2>&1 || break
        sleep 0.01
    done
    sleep 0.2
}

rss_mb() { awk -v k="$2:" '$1 == k {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
value() { awk -v k="$1" '$1 == k {print $2}'; }
last_trace() { grep 'first-overlay-shown' "$TRACE" | tail -1 | awk '{print $3}'; }

ROWS=()
# measure_instance LABEL MONITORS: (a) over RUNS captures.
measure_instance() {
    local label=$1 count=$2 outside=() inside=() last=() cold_out cold_in out
    for ((i = 0; i <= RUNS; i++)); do
        out=$("$MAPWATCH" --socket "$SOCKET" --count "$count")
        sleep 0.05
        if ((i == 0)); then
            cold_out=$(value map_ms <<<"$out")
            cold_in=$(last_trace)
        else
            outside+=("$(value map_ms <<<"$out")")
            inside+=("$(last_trace)")
            ((count > 1)) && last+=("$(value last_map_ms <<<"$out")")
        fi
        end_capture
    done
    local row
    row=$(printf '| (a) %s | %s | %s | %s | %s |' "$label" \
        "$(printf '%s\n' "${outside[@]}" | median) ($(printf '%s\n' "${outside[@]}" | range))" \
        "$(printf '%s\n' "${inside[@]}" | median)" "$cold_out / $cold_in" \
        "$( ((count > 1)) && printf '%s\n' "${last[@]}" | median || echo -)")
    ROWS+=("$row")
}

CORES=$(nproc)
echo "karvo capture latency: $RUNS runs per figure (plus one cold), $CORES cores available"

# One 1920x1080 monitor.
start_server xvfb 1920x1080
start_karvo
measure_instance "1920x1080, one monitor" 1
cleanup

# One 3840x2160 monitor: (a), (b) and (c).
start_server xvfb 3840x2160
start_karvo
IDLE_RSS=$(rss_mb "$KARVO_PID" VmRSS)
measure_instance "3840x2160, one monitor" 1
IDLE_AFTER=$(rss_mb "$KARVO_PID" VmRSS)
forward=()
for ((i = 0; i < RUNS; i++)); do
    out=$("$MAPWATCH" -- "$KARVO" capture)
    forward+=("$(value map_ms <<<"$out")")
    fexit+=("$(value exit_ms <<<"$out")")
    end_capture
done
shortcut=()
for ((i = 0; i < RUNS; i++)); do
    xdotool keydown ctrl+shift+a
    out=$("$MAPWATCH" --keyup 38) # X key code of A (evdev 30 + 8)
    xdotool keyup ctrl+shift
    shortcut+=("$(value map_ms <<<"$out")")
    end_capture
done
"$MAPWATCH" --socket "$SOCKET" >/dev/null
sleep 0.5 # the capture open and painted
OPEN_RSS=$(rss_mb "$KARVO_PID" VmRSS)
PEAK_RSS=$(rss_mb "$KARVO_PID" VmHWM)
end_capture
# A few copies of most of the screen first (crop, PNG encode on the pool, the toast): the
# work whose memory the idle release must give back.
for ((i = 0; i < ${COPIES:-3}; i++)); do
    "$MAPWATCH" --socket "$SOCKET" --request "capture image" >/dev/null
    xdotool mousemove 100 100 mousedown 1 mousemove 2000 1200 mousemove 3700 2000 sleep 0.05 mouseup 1
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name '^Karvo Capture$' >/dev/null 2>&1 || break
        sleep 0.01
    done
    sleep 1.5 # the encode, the clipboard and the toast are done
done
AFTER_COPIES=$(rss_mb "$KARVO_PID" VmRSS)
late=() late_anon=() after_idle=() after_idle_trace=()
for ((i = 0; i < ${IDLE_ROUNDS:-1}; i++)); do
    # The release comes a minute after the last frame was let go (the copy's toast and
    # encode end later than the release of the mouse): wait for it, then a moment more.
    released=$(grep -c 'idle-released' "$TRACE" || true)
    for _ in $(seq 900); do
        (($(grep -c 'idle-released' "$TRACE" || true) > released)) && break
        sleep 0.1
    done
    sleep 1
    late+=("$(rss_mb "$KARVO_PID" VmRSS)")
    late_anon+=("$(rss_mb "$KARVO_PID" RssAnon)")
    out=$("$MAPWATCH" --socket "$SOCKET")
    sleep 0.05
    after_idle+=("$(value map_ms <<<"$out")")
    after_idle_trace+=("$(last_trace)")
    end_capture
done
cleanup

# (d) release -> overlays gone and PNG offered, 3840x2160.
start_server xvfb 3840x2160 bare
"$MAPWATCH" --wallpaper
start_karvo
unmapped=()
offered=()
for ((i = 0; i <= RUNS; i++)); do
    out=$("$MAPWATCH" --socket "$SOCKET" --request "capture image" --drag 4,4,3835,2155)
    sleep 0.3 # the toast and the encoder done
    ((i == 0)) && continue
    unmapped+=("$(value unmapped_ms <<<"$out")")
    offered+=("$(value png_ms <<<"$out")")
done
cleanup

# Two monitors, the right one at scale 2 (Xorg dummy; root only).
TWO="(skipped: needs root and the Xorg dummy driver)"
if [[ $(id -u) -eq 0 && -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]] && command -v Xorg >/dev/null; then
    start_server xorg
    start_karvo "L=1;R=2"
    measure_instance "1920x1200 + 1920x1080@2, pointer on the first" 2
    cleanup
    TWO=""
fi

echo
echo "| Figure | outside: median (range) ms | instance trace: median ms | cold: outside / trace ms | all overlays mapped: median ms |"
echo "|---|---|---|---|---|"
printf '%s\n' "${ROWS[@]}"
[[ -n $TWO ]] && echo "| (a) two monitors | $TWO | | | |"
echo "| (b) forwarding \`karvo capture\` start -> first overlay, 3840x2160 | $(printf '%s\n' "${forward[@]}" | median) ($(printf '%s\n' "${forward[@]}" | range)) | | | forwarder exits after: $(printf '%s\n' "${fexit[@]}" | median) |"
echo "| (d) copy of the whole 3840x2160 screen: release -> overlays unmapped | $(printf '%s\n' "${unmapped[@]}" | median) ($(printf '%s\n' "${unmapped[@]}" | range)) | | | release -> image/png offered: $(printf '%s\n' "${offered[@]}" | median) ($(printf '%s\n' "${offered[@]}" | range)) |"
echo "| (e) global shortcut released -> first overlay, 3840x2160 | $(printf '%s\n' "${shortcut[@]}" | median) ($(printf '%s\n' "${shortcut[@]}" | range)) | | | |"
echo
echo "| Memory of the resident instance (3840x2160) | MB |"
echo "|---|---|"
echo "| (c) idle RSS, fresh | $IDLE_RSS |"
echo "| idle RSS after $((RUNS + 1)) captures | $IDLE_AFTER |"
echo "| RSS with a capture open | $OPEN_RSS |"
echo "| peak RSS (VmHWM) | $PEAK_RSS |"
echo "| RSS after ${COPIES:-3} copies of 3700x2000 | $AFTER_COPIES |"
echo "| (f) RSS after the idle release, a minute after the last capture (of it private) | $(printf '%s\n' "${late[@]}" | median) ($(printf '%s\n' "${late_anon[@]}" | median)) |"
echo
echo "| (g) capture after the idle release, 3840x2160: request -> first overlay mapped | outside $(printf '%s\n' "${after_idle[@]}" | median) ms, trace $(printf '%s\n' "${after_idle_trace[@]}" | median) ms (${#after_idle[@]} runs) |"
