#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Capture latency of the real karvo binary in a Wayland session: sway on its headless
# backend with one 3840x2160 output, software rendering.
#
#   bench/wayland_capture_latency.sh [BUILD_DIR] [RUNS]
#   taskset -c 0,1 bench/wayland_capture_latency.sh build 15     # the 2-core figures
#
# Request reaching the running instance -> first overlay shown (KARVO_TRACE
# "first-overlay-shown", the overlay painted and committed), once with wlroots' screen copy
# and once through the screenshot portal (xdg-desktop-portal with its wlr backend), each
# capture ended with Escape before the next. The first capture of an instance is reported
# apart (cold); medians are over the others. Runs sway as nobody when started as root.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-15}
KARVO=$BUILD/src/app/karvo
[[ -x $KARVO ]] || { echo "missing $KARVO: build first" >&2; exit 1; }
require_programs sway swaymsg wtype dbus-daemon pipewire gdbus

WORK=$(mktemp -d /tmp/karvo-bench-XXXXXX)
chmod 755 "$WORK"
trap 'cleanup; rm -rf "$WORK" 2>/dev/null || true' EXIT

# until CMD... succeeds, for at most 10 s
poll() {
    local deadline=$((SECONDS + 10))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || { echo "timed out: $*" >&2; return 1; }
        sleep 0.01
    done
}

mkdir -p "$WORK/sway" "$WORK/run" "$WORK/home"
chmod 700 "$WORK/run"
asuser=()
if [[ $(id -u) -eq 0 ]]; then
    chown nobody:nogroup "$WORK/sway"
    asuser=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
printf 'default_border none\nxwayland disable\noutput HEADLESS-1 mode 3840x2160 position 0 0 scale 1 bg #4a6d8f solid_color\n' >"$WORK/sway.conf"
chmod 644 "$WORK/sway.conf"
env -i PATH="$PATH" HOME="$WORK/sway" XDG_RUNTIME_DIR="$WORK/sway" SWAYSOCK="$WORK/sway/ipc.sock" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${asuser[@]}" sway --config "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
PIDS+=($!)
export SWAYSOCK=$WORK/sway/ipc.sock
poll swaymsg -t get_version
export WAYLAND_DISPLAY=$WORK/sway/wayland-1 XDG_RUNTIME_DIR=$WORK/run HOME=$WORK/home
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland LANG=C.UTF-8
export DBUS_SESSION_BUS_ADDRESS=unix:path=$WORK/bus
dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$WORK/bus.log" 2>&1 &
PIDS+=($!)
poll test -S "$WORK/bus"
pipewire >"$WORK/pipewire.log" 2>&1 &
PIDS+=($!)
poll test -S "$WORK/run/pipewire-0"
# A keyboard for Escape, held for the whole run.
wtype -s 86400000 &
PIDS+=($!)

overlays() { swaymsg -t get_tree | grep -c '"name": "Karvo Capture"' || true; }

# measure PATH: prints the cold figure, then the others' median and range
measure() {
    local log=$WORK/karvo-$1.err
    KARVO_WAYLAND_CAPTURE=$1 KARVO_TRACE=1 "$KARVO" >"$WORK/karvo-$1.out" 2>"$log" &
    local pid=$!
    poll test -S "$XDG_RUNTIME_DIR/app.karvo.Karvo.socket"
    local figures=()
    for ((i = 0; i <= RUNS; i++)); do
        local before
        before=$(grep -c first-overlay-shown "$log" || true)
        "$KARVO" capture --mode image
        poll sh -c "[ \$(grep -c first-overlay-shown '$log') -gt $before ]"
        figures+=("$(grep first-overlay-shown "$log" | tail -1 | awk '{print $3}')")
        poll sh -c "[ \$(swaymsg -t get_tree | grep -c 'Karvo Capture') -gt 0 ]"
        wtype -k Escape
        poll sh -c "[ \$(swaymsg -t get_tree | grep -c 'Karvo Capture') -eq 0 ]"
    done
    "$KARVO" quit
    wait $pid || true
    echo "$1: cold ${figures[0]} ms; median $(printf '%s\n' "${figures[@]:1}" | median) ms ($(printf '%s\n' "${figures[@]:1}" | range))"
}

echo "request at the instance -> first overlay shown, 3840x2160, sway headless (pixman)"
measure screencopy
# The wlr portal writes every screenshot to one fixed file under /tmp: one such desktop at a time
# (the e2e tests take the same lock).
exec 8>/tmp/karvo-e2e-screenshot-portal.lock
flock 8
measure portal
