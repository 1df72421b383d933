#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Karvo the ways a user can and checks each result: `cmake --install` into a staging
# root and into a plain prefix (files, validators, man page, completions, D-Bus activation of a
# desktop action), the Debian package (contents, lintian, unpacked binary) and the release
# archive (signed feed, unpacked into a per-user prefix). Needs the build of scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KARVO_BUILD_DIR:-build}
tmp=$(mktemp -d)
# The background processes started here and not yet waited for. Only those bash still reports
# as running get a signal: the pid of one that ended and was reaped may be someone else's now.
pids=()
stop_started() { # <pid>...
    (($#)) || return 0 # a bare wait would wait for every child
    local pid running
    running=$(jobs -pr)
    for pid in "$@"; do
        if grep -qxF "$pid" <<<"$running"; then kill "$pid" 2>/dev/null || true; fi
    done
    wait "$@" 2>/dev/null || true
    local left=() p
    for p in "${pids[@]}"; do
        [[ " $* " == *" $p "* ]] || left+=("$p")
    done
    pids=("${left[@]}")
}
cleanup() {
    stop_started "${pids[@]}"
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "test-install: FAILED: $*" >&2
    exit 1
}
step() { echo "test-install: $*"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || fail "no configured build in $build"
id=app.karvo.Karvo
icon_sizes=(16 22 24 32 48 64 128 256 512)

# The libraries' folder of a configured build (lib, lib/x86_64-linux-gnu), under the prefix.
libdir_of() { sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$1/CMakeCache.txt"; }
libdir=$(libdir_of "$build")

installed_files() { # <prefix> <zsh completion folder> [<libdir>]
    local p=$1
    echo "$p/bin/karvo"
    echo "$p/${3:-$libdir}/karvo/libkarvo-tesseract.so"
    echo "$p/share/applications/$id.desktop"
    echo "$p/share/metainfo/$id.metainfo.xml"
    echo "$p/share/dbus-1/services/$id.service"
    echo "$p/share/icons/hicolor/scalable/apps/$id.svg"
    echo "$p/share/icons/hicolor/symbolic/apps/$id-symbolic.svg"
    for s in "${icon_sizes[@]}"; do echo "$p/share/icons/hicolor/${s}x$s/apps/$id.png"; done
    echo "$p/share/man/man1/karvo.1.gz"
    echo "$p/share/bash-completion/completions/karvo"
    echo "$p/$2/_karvo"
    echo "$p/share/fish/vendor_completions.d/karvo.fish"
}

check_files() { # <prefix> <zsh completion folder> [<libdir>]
    local f
    while read -r f; do
        [[ -f "$f" ]] || fail "missing $f"
    done < <(installed_files "$@")
    for s in "${icon_sizes[@]}"; do
        file -b "$1/share/icons/hicolor/${s}x$s/apps/$id.png" | grep -q "PNG image data, $s x $s," ||
            fail "the ${s}px icon is not a ${s}x$s PNG"
    done
}

# desktop-file-validate before 0.27 knows the desktop entry format up to 1.4 (its --help names
# the version of that format it follows), which lacks
# SingleMainWindow (1.5): that one complaint of an older validator is not ours.
validate_desktop() { # <file>
    local out
    out=$(desktop-file-validate "$1" 2>&1) && return 0
    if desktop-file-validate --help 2>&1 | grep -q 'specification 1\.[0-4]\b'; then
        out=$(grep -v 'key "SingleMainWindow" in group "Desktop Entry"' <<<"$out" || true)
    fi
    if grep -q 'error:' <<<"$out"; then
        echo "$out" >&2
        fail "desktop-file-validate rejects $1"
    fi
}

check_launchers() { # <prefix> <expected Exec>
    local desktop=$1/share/applications/$id.desktop
    validate_desktop "$desktop"
    # One main category, or menus list Karvo under each.
    local main
    main=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
        grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
    [[ $main -eq 1 ]] || fail "$desktop names $main main categories: $(grep '^Categories=' "$desktop")"
    grep -qx "Exec=$2" "$desktop" || fail "$desktop does not run $2: $(grep '^Exec=' "$desktop" | head -n1)"
    for mode in normal image text; do
        grep -qx "Exec=$2 capture --mode $mode" "$desktop" || fail "no action runs capture --mode $mode"
    done
    for name in "Start Capture" "Capture Image" "Capture Text"; do
        grep -qx "Name=$name" "$desktop" || fail "no action named $name"
    done
    appstreamcli validate --no-net "$1/share/metainfo/$id.metainfo.xml" >"$tmp/appstream.log" 2>&1 ||
        { cat "$tmp/appstream.log" >&2; fail "appstreamcli rejects the metadata"; }
    grep -q "<release version=\"$version\"" "$1/share/metainfo/$id.metainfo.xml" ||
        fail "the metadata's releases lack $version"
}

check_binary() { # <karvo binary>
    local out
    out=$(env -i PATH=/usr/bin:/bin "$1" --version) || fail "$1 --version failed"
    [[ "$out" == "karvo $version" ]] || fail "$1 --version said: $out"
    out=$(env -i PATH=/usr/bin:/bin "$1" --help) || fail "$1 --help failed"
    grep -qF 'in the running instance, starting one if none runs' <<<"$(tr -s ' \n' ' ' <<<"$out")" ||
        fail "$1 --help does not say that capture starts an instance: $out"
    # The recognizer's libraries load with its module, at the first recognition only.
    readelf -d "$1" | grep -E 'NEEDED.*(tesseract|lept)' && fail "$1 links the recognizer's libraries"
    check_text "$1"
}

# `karvo text` through the installed recognition module, found relative to the program.
check_text() { # <karvo binary>
    local out
    out=$(env -i PATH=/usr/bin:/bin "$1" text --from-file tests/data/two-lines.png 2>"$tmp/text.err") ||
        { cat "$tmp/text.err" >&2; fail "$1 text --from-file failed"; }
    [[ "$out" == $'Recognized by the module\nafter installing' ]] || fail "$1 text read: $out"
}

# Without its module the program says why it reads no text, and fails.
check_missing_module() { # <karvo binary> <module>
    local rc=0
    mv "$2" "$2.away"
    env -i PATH=/usr/bin:/bin "$1" text --from-file tests/data/two-lines.png >"$tmp/text.out" 2>"$tmp/text.err" || rc=$?
    mv "$2.away" "$2"
    [[ $rc -eq 1 && ! -s "$tmp/text.out" ]] || fail "$1 text without its module: exit $rc, $(cat "$tmp/text.out")"
    grep -qF "OCR failed: the recognition module $2 is missing" "$tmp/text.err" ||
        fail "$1 text without its module said: $(cat "$tmp/text.err")"
}

check_man() { # <page>
    local err
    err=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >"$tmp/man.txt") || fail "man -l $1 failed: $err"
    [[ -z "$err" ]] || fail "man warns about $1: $err"
    grep -q 'capture \[--mode mode\]' "$tmp/man.txt" || fail "the man page lacks the capture command"
    # What they say of capture is what the program does: it becomes the instance if none runs.
    local flat
    flat=$(tr -s ' \n' ' ' <"$tmp/man.txt")
    grep -q 'starting one if none runs' <<<"$flat" || fail "the man page does not say capture starts an instance"
    grep -q 'THE EDITOR .* Ctrl+S Save the selection' <<<"$flat" ||
        fail "the man page lacks the editor's keys"
    grep -q 'Pictures/Screenshots\|Screenshots folder in the Pictures folder' <<<"$flat" ||
        fail "the man page does not name the default save folder"
}

check_completions() { # <prefix> <zsh completion folder>
    local p=$1 out
    out=$(bash -c 'source "$1"; COMP_WORDS=(karvo capture --mode ""); COMP_CWORD=3; _karvo
                   echo "${COMPREPLY[*]}"' _ "$p/share/bash-completion/completions/karvo") ||
        fail "the bash completion does not load"
    [[ "$out" == "normal image text" ]] || fail "bash completes --mode with: $out"
    # Bash splits --mode=im at the "=" (COMP_WORDBREAKS): only its line editor shows whether
    # the completion copes, so an interactive bash on a pseudo-terminal, driven from zsh.
    check_bash_line "$p/share/bash-completion/completions/karvo" 'karvo capture --mode=im' \
        'karvo capture --mode=image '
    check_bash_line "$p/share/bash-completion/completions/karvo" 'karvo capture -m t' \
        'karvo capture -m text '
    # zsh completes only in an interactive shell's line editor: one on a pseudo-terminal.
    cat >"$tmp/zsh-complete" <<'ZSH'
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -d ${(q)2}"
zpty -w -n z $'karvo capture --mode \t'
out=
deadline=$(( EPOCHSECONDS + 10 ))
until [[ $out == *"open the editor"*"copy the recognized text"* ]] || (( EPOCHSECONDS > deadline )); do
    zpty -r -t z chunk && out+=$chunk || sleep 0.05
done
zpty -d z
print -r -- $out
ZSH
    out=$(zsh -f -c 'zmodload zsh/datetime; source "$0"' "$tmp/zsh-complete" "$p/$2" "$tmp/zcompdump") ||
        fail "the zsh completion does not run"
    for what in "open the editor" "copy the image at once" "copy the recognized text"; do
        grep -qF "$what" <<<"$out" || fail "zsh does not complete --mode with $what: $out"
    done
    out=$(fish --no-config -c 'source $argv[1]; complete -C "karvo capture --mode "' \
        "$p/share/fish/vendor_completions.d/karvo.fish") || fail "the fish completion does not load"
    for mode in normal image text; do
        grep -q "^$mode"$'\t' <<<"$out" || fail "fish does not complete --mode $mode: $out"
    done
}

# The line bash's editor makes of <typed> and a Tab must be <expected>.
check_bash_line() { # <completion file> <typed> <expected>
    cat >"$tmp/bash-complete" <<'ZSH'
zpty z bash --norc --noprofile -i
zpty -w z "PS1='\$ '; bind 'set bell-style none'; source ${(q)1}"
# The completed line, printed between markers by echo in front of it.
zpty -w -n z "$2"$'\t\C-aecho "<<\C-e>>"\n'
out=
deadline=$(( EPOCHSECONDS + 10 ))
until [[ $out == *$'\n<<'*'>>'* ]] || (( EPOCHSECONDS > deadline )); do
    zpty -r -t z chunk && out+=$chunk || sleep 0.05
done
zpty -d z
print -r -- ${${out//$'\r'/}##*$'\n<<'}
ZSH
    local out
    out=$(zsh -f -c 'zmodload zsh/zpty zsh/datetime; source "$0"' "$tmp/bash-complete" "$1" "$2") ||
        fail "the bash completion does not run"
    out=${out%%">>"*}
    [[ "$out" == "$3" ]] || fail "bash completes '$2' to '$out', not '$3'"
}

# The program in a Wayland session (sway, headless), with Qt's Wayland plugin and with that
# plugin hidden, as on a system without qt6-wayland: there it runs on X11 through XWayland
# (an Xvfb here), saying what is missing, and its captures say why they cannot work.
check_wayland_start() { # <karvo binary>
    local karvo=$1 d=$tmp/wayland plugins
    local need
    for need in sway swaymsg Xvfb xwininfo unshare qtpaths6; do
        command -v "$need" >/dev/null || { step "SKIPPED the Wayland start: $need is missing"; return; }
    done
    plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
    if ! unshare --user --map-root-user --mount true 2>/dev/null; then
        step "SKIPPED the Wayland start: no mount namespace to hide the Wayland plugin in"
        return
    fi
    mkdir -p "$d/sway" "$d/run" "$d/home" "$d/platforms"
    chmod 700 "$d/run"
    local asuser=()
    if [[ $(id -u) -eq 0 ]]; then
        chmod 755 "$tmp" "$d"
        chown nobody:nogroup "$d/sway"
        asuser=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    fi
    printf 'xwayland disable\noutput HEADLESS-1 mode 1280x800\n' >"$d/sway.conf"
    chmod 644 "$d/sway.conf"
    env -i PATH=/usr/bin:/bin HOME="$d/sway" XDG_RUNTIME_DIR="$d/sway" SWAYSOCK="$d/sway/ipc" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${asuser[@]}" sway --config "$d/sway.conf" >"$d/sway.log" 2>&1 &
    local sway_pid=$! x_pid
    pids+=("$sway_pid")
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$d/display" >/dev/null 2>&1 &
    x_pid=$!
    pids+=("$x_pid")
    for _ in $(seq 100); do [[ -s "$d/display" && -S "$d/sway/ipc" ]] && break; sleep 0.1; done
    [[ -s "$d/display" ]] || fail "Xvfb did not start"
    [[ -S "$d/sway/ipc" ]] || { cat "$d/sway.log" >&2; fail "sway did not start"; }
    # sway names its socket wayland-<n> once it listens.
    local socket=
    for _ in $(seq 100); do
        socket=$(find "$d/sway" -maxdepth 1 -name 'wayland-[0-9]' -type s | head -n1)
        [[ -n "$socket" ]] && break
        sleep 0.1
    done
    [[ -n "$socket" ]] || fail "sway made no Wayland socket"
    local display
    display=":$(cat "$d/display")"
    local session=(env -i PATH=/usr/bin:/bin HOME="$d/home" XDG_RUNTIME_DIR="$d/run"
        XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$socket")
    local sway=(env SWAYSOCK="$d/sway/ipc" swaymsg -t get_tree)

    # Run <karvo> with the session's variables (and more), optionally with the plugin hidden,
    # until <its window shows>; then quit it.
    run_instance() { # <name> <hide: 0|1> <window shown: command...>
        local name=$1 hide=$2 pid
        shift 2
        local cmd=("${session[@]}" DISPLAY="$display" "$karvo")
        if [[ $hide == 1 ]]; then
            cmd=(unshare --user --map-root-user --mount sh -c \
                'mount --bind "$0" "$1" && shift && exec "$@"' "$d/platforms" "$plugins/platforms" "${cmd[@]}")
        fi
        "${cmd[@]}" >"$d/$name.out" 2>"$d/$name.err" &
        pid=$!
        pids+=("$pid")
        local shown=
        for _ in $(seq 150); do
            if "$@" >/dev/null 2>&1; then shown=1; break; fi
            sleep 0.1
        done
        [[ -n "$shown" ]] || { cat "$d/$name.err" >&2; fail "$name: Karvo showed no window ($*)"; }
    }
    quit_instance() { # <name>
        "${session[@]}" DISPLAY="$display" "$karvo" quit || fail "$1: karvo quit failed"
        local p=${pids[-1]}
        for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$p" 2>/dev/null && fail "$1: the instance did not quit"
        stop_started "$p"
    }

    # With the plugin: a Wayland client of sway, and not a word about X11.
    run_instance wayland 0 sh -c '"$@" | grep -q "\"app_id\": \"app.karvo.Karvo\""' _ "${sway[@]}"
    grep -q 'XWayland' "$d/wayland.err" "$d/wayland.out" && fail "with the plugin: $(cat "$d/wayland.err")"
    quit_instance wayland

    # Without it: an X11 client of the X server, which says what is missing.
    cp -a "$plugins/platforms/." "$d/platforms/"
    rm -f "$d"/platforms/libqwayland-*.so
    run_instance xwayland 1 sh -c 'xwininfo -root -tree -display "$0" | grep -q "Karvo"' "$display"
    grep -qF "Qt's Wayland platform plugin (libqwayland-*.so, in the qt6-wayland package) is missing: running on X11 through XWayland" \
        "$d/xwayland.err" || fail "without the plugin Karvo said: $(cat "$d/xwayland.err")"
    "${session[@]}" DISPLAY="$display" "$karvo" capture --mode image || fail "karvo capture failed without the plugin"
    for _ in $(seq 100); do grep -q 'install qt6-wayland' "$d/xwayland.out" && break; sleep 0.1; done
    grep -q 'install qt6-wayland' "$d/xwayland.out" ||
        fail "without the plugin a capture did not say why it cannot work: $(cat "$d/xwayland.out")"
    quit_instance xwayland

    # Without it and without an X display: a clear line, not Qt's abort.
    local rc=0
    unshare --user --map-root-user --mount sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' \
        "$d/platforms" "$plugins/platforms" "${session[@]}" "$karvo" >/dev/null 2>"$d/nodisplay.err" || rc=$?
    [[ $rc -eq 1 ]] && grep -qF "no X display (DISPLAY) to run on instead" "$d/nodisplay.err" ||
        fail "without the plugin or an X display: exit $rc, $(cat "$d/nodisplay.err")"
    stop_started "$x_pid" "$sway_pid"
}

# A launcher's D-Bus activation of a desktop action: a private X server and session bus that
# knows the installed service; the bus starts Karvo, which runs the action.
check_activation() { # <D-Bus service folder> <HOME> <name of this check>
    local services=$1 home=$2 d=$tmp/activation-$3 bus_pid x_pid
    if ! command -v Xvfb >/dev/null || ! command -v dbus-daemon >/dev/null || ! command -v gdbus >/dev/null; then
        step "SKIPPED the D-Bus activation check: Xvfb, dbus-daemon or gdbus is missing"
        return
    fi
    mkdir -p "$d/run" "$d/dump" "$home"
    chmod 700 "$d" "$d/run" "$d/dump" "$home"
    Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$d/display" >/dev/null 2>&1 &
    x_pid=$!
    pids+=("$x_pid")
    for _ in $(seq 100); do [[ -s "$d/display" ]] && break; sleep 0.1; done
    [[ -s "$d/display" ]] || fail "Xvfb did not start"
    cat >"$d/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$d/run</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
CONF
    local session=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$d/run"
        DISPLAY=":$(cat "$d/display")")
    # What the bus starts inherits the bus's environment.
    "${session[@]}" KARVO_TEST_DUMP_DIR="$d/dump" dbus-daemon --config-file="$d/bus.conf" --nofork \
        --print-address=4 4>"$d/address" >"$d/bus.log" 2>&1 &
    bus_pid=$!
    pids+=("$bus_pid")
    for _ in $(seq 100); do [[ -s "$d/address" ]] && break; sleep 0.1; done
    [[ -s "$d/address" ]] || fail "dbus-daemon did not start"
    session+=(DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$d/address")")
    "${session[@]}" gdbus call --session --dest "$id" --object-path /app/karvo/Karvo \
        --method org.freedesktop.Application.ActivateAction capture-image '[]' '{}' >/dev/null ||
        { cat "$d/bus.log" >&2; fail "activating the capture-image action failed ($3)"; }
    # The frozen screen's dump: the instance the bus started runs the capture.
    for _ in $(seq 100); do [[ -n "$(ls "$d/dump")" ]] && break; sleep 0.1; done
    [[ -n "$(ls "$d/dump")" ]] || { cat "$d/bus.log" >&2; fail "the activated instance started no capture ($3)"; }
    "${session[@]}" gdbus call --session --dest "$id" --object-path /app/karvo/Karvo \
        --method org.freedesktop.Application.ActivateAction bogus '[]' '{}' >/dev/null 2>&1 &&
        fail "the instance accepts an action it does not have"
    "${session[@]}" gdbus call --session --dest "$id" --object-path /app/karvo/Karvo \
        --method org.freedesktop.Application.Activate '{}' >/dev/null || fail "Activate failed ($3)"
    local quit=${karvo_for_quit:?}
    "${session[@]}" "$quit" quit || fail "karvo quit failed ($3)"
    local gone=
    for _ in $(seq 100); do
        if "${session[@]}" gdbus call --session --dest org.freedesktop.DBus \
            --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner "$id" |
            grep -q false; then
            gone=1
            break
        fi
        sleep 0.1
    done
    [[ -n "$gone" ]] || fail "the activated instance did not quit ($3)"
    stop_started "$bus_pid" "$x_pid"
}

# -- cmake --install into a staging root, as a distribution would
step "cmake --install into DESTDIR"
DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr/local >/dev/null
p=$tmp/root/usr/local
check_files "$p" share/zsh/site-functions
grep -rlF "$tmp" "$p" && fail "installed files name the staging root"
check_launchers "$p" /usr/local/bin/karvo
grep -qx "Exec=/usr/local/bin/karvo --autostart" "$p/share/dbus-1/services/$id.service" ||
    fail "the D-Bus service does not run /usr/local/bin/karvo --autostart"
check_binary "$p/bin/karvo"
check_man "$p/share/man/man1/karvo.1.gz"
check_completions "$p" share/zsh/site-functions
# The same build, installed for /usr: the paths follow the prefix chosen now.
DESTDIR="$tmp/root-usr" cmake --install "$build" --prefix /usr >/dev/null
check_files "$tmp/root-usr/usr" share/zsh/vendor-completions
check_launchers "$tmp/root-usr/usr" /usr/bin/karvo

# -- cmake --install --prefix elsewhere, and a launcher's D-Bus activation of a desktop action
step "cmake --install --prefix, D-Bus activation"
p=$tmp/prefix
cmake --install "$build" --prefix "$p" >/dev/null
check_files "$p" share/zsh/site-functions
check_launchers "$p" "$p/bin/karvo"
check_binary "$p/bin/karvo"
check_missing_module "$p/bin/karvo" "$p/$libdir/karvo/libkarvo-tesseract.so"
karvo_for_quit=$p/bin/karvo check_activation "$p/share/dbus-1/services" "$tmp/home" prefix

# -- the Debian package
step "Debian package"
export KARVO_PACKAGE_BUILD_DIR=$build/package KARVO_DIST_DIR=$tmp/dist
# Without dpkg-shlibdeps the package would depend on none of its libraries: no package at all.
mkdir "$tmp/bin-without-shlibdeps"
for f in /usr/local/bin/* /usr/bin/* /bin/*; do
    [[ "${f##*/}" == dpkg-shlibdeps ]] || ln -sf "$f" "$tmp/bin-without-shlibdeps/"
done
PATH=$tmp/bin-without-shlibdeps scripts/package.sh deb >/dev/null 2>"$tmp/refused" &&
    fail "package.sh deb made a package without dpkg-shlibdeps"
grep -q "missing dpkg-shlibdeps" "$tmp/refused" ||
    fail "package.sh deb did not say dpkg-shlibdeps is missing: $(cat "$tmp/refused")"
commit_date=$(LC_ALL=C date -u -d "@$(git log -1 --format=%ct)" '+%a, %d %b %Y %H:%M:%S +0000')
scripts/package.sh deb >"$tmp/package-deb.log" 2>&1 || { tail -n 30 "$tmp/package-deb.log" >&2; fail "scripts/package.sh deb"; }
deb=$(ls "$tmp"/dist/karvo_"$version"_*.deb)
deb_libdir=$(libdir_of "$KARVO_PACKAGE_BUILD_DIR")
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/deb-files"
while read -r f; do
    grep -qxF "${f#"$tmp/deb"}" "$tmp/deb-files" || fail "the package lacks ${f#"$tmp/deb"}"
done < <(installed_files "$tmp/deb/usr" share/zsh/vendor-completions "$deb_libdir")
depends=$(dpkg-deb -f "$deb" Depends)
for need in tesseract-ocr-eng qt6-wayland libc6 libtesseract5 libqt6widgets6 libxcb-shm0; do
    grep -q "\b$need\b" <<<"$depends" || fail "the package does not depend on $need: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for need in xdg-desktop-portal xdg-desktop-portal-gnome xdg-desktop-portal-kde xdg-desktop-portal-wlr; do
    grep -q "\b$need\b" <<<"$recommends" || fail "the package does not recommend $need: $recommends"
done
[[ -n "$(dpkg-deb -f "$deb" Maintainer)" ]] || fail "the package names no maintainer"
# Every tag, down to the pedantic ones.
lintian -EI --pedantic --fail-on error,warning,info,pedantic "$deb" >"$tmp/lintian.log" 2>&1 ||
    { cat "$tmp/lintian.log" >&2; fail "lintian reports tags"; }
dpkg-deb -x "$deb" "$tmp/debroot"
check_binary "$tmp/debroot/usr/bin/karvo"
check_launchers "$tmp/debroot/usr" /usr/bin/karvo
# Built with Debian's hardening and stripped of the compilers' notes.
for elf in "$tmp/debroot/usr/bin/karvo" "$tmp/debroot/usr/$deb_libdir/karvo/libkarvo-tesseract.so"; do
    readelf -d "$elf" | grep 'FLAGS.*\bNOW\b' >/dev/null || fail "$elf is not linked with -z now"
    readelf -S -W "$elf" | grep -F ' .comment ' >/dev/null && fail "$elf has a .comment section"
done
readelf --dyn-syms -W "$tmp/debroot/usr/bin/karvo" | grep '__[a-z]*_chk@' >/dev/null ||
    fail "the program calls no fortified function"
# Dated by the commit the package was built from, not by the build.
zcat "$tmp/debroot/usr/share/doc/karvo/changelog.gz" | grep -qF "  $commit_date" ||
    fail "the changelog is not dated by the last commit ($commit_date): $(zcat "$tmp/debroot/usr/share/doc/karvo/changelog.gz" | tail -n1)"
# The About tab names the build that package.sh chose.
build_number=$(sed -n 's/^KARVO_BUILD_NUMBER:STRING=//p' "$KARVO_PACKAGE_BUILD_DIR/CMakeCache.txt")
[[ -n "$build_number" ]] || fail "package.sh named no build"
# A QStringLiteral: UTF-16.
strings -e l "$tmp/debroot/usr/bin/karvo" | grep -xF "$build_number" >/dev/null ||
    fail "the program does not carry its build, $build_number"
check_wayland_start "$tmp/debroot/usr/bin/karvo"

# -- the release archive, its feed and signature, with throw-away keys
step "release archive"
feedtool=$build/src/update/karvo-feed
unset KARVO_FEED_SECRET_KEY
"$feedtool" keygen "$tmp/release.key" "$tmp/release.pub"
"$feedtool" keygen "$tmp/other.key" "$tmp/other.pub"
KARVO_FEED_SECRET_KEY_FILE=$tmp/release.key scripts/package.sh release >"$tmp/package-release.log" 2>&1 ||
    { tail -n 30 "$tmp/package-release.log" >&2; fail "scripts/package.sh release"; }
archive=$(ls "$tmp"/dist/karvo-"$version"-linux-*.tar.gz)
release_libdir=$(libdir_of "$KARVO_PACKAGE_BUILD_DIR")
[[ -f "$tmp/dist/screenshots/editor.png" && -f "$tmp/dist/screenshots/selection.png" ]] ||
    fail "the release lacks the screenshots"
"$feedtool" verify "$tmp/dist/feed.json" "$tmp/dist/feed.json.sig" "$tmp/release.pub" "$archive" >/dev/null ||
    fail "the feed does not verify with the release key"
"$feedtool" verify "$tmp/dist/feed.json" "$tmp/dist/feed.json.sig" "$tmp/other.pub" "$archive" 2>/dev/null &&
    fail "the feed verifies with another key"
# A feed is believed for a while only, so that a replayed old one cannot hold users back.
grep -q '"expires": "' "$tmp/dist/feed.json" || fail "the feed has no expiry"
echo "Old notes." >"$tmp/notes.txt"
"$feedtool" write --days -1 "$archive" "https://karvo.app/releases/old.tar.gz" "$version" old \
    "$tmp/notes.txt" >"$tmp/expired.json"
KARVO_FEED_SECRET_KEY_FILE=$tmp/release.key "$feedtool" sign "$tmp/expired.json" "$tmp/expired.json.sig"
"$feedtool" verify "$tmp/expired.json" "$tmp/expired.json.sig" "$tmp/release.pub" 2>"$tmp/expired.log" &&
    fail "an expired feed verifies"
grep -q "expired" "$tmp/expired.log" || fail "karvo-feed did not say the feed expired: $(cat "$tmp/expired.log")"
sed 's/"size": /"size": 1/' "$tmp/dist/feed.json" >"$tmp/tampered.json"
"$feedtool" verify "$tmp/tampered.json" "$tmp/dist/feed.json.sig" "$tmp/release.pub" 2>/dev/null &&
    fail "a changed feed verifies"
KARVO_FEED_SECRET_KEY_FILE=$PWD/scripts/test-install.sh scripts/package.sh release >/dev/null 2>"$tmp/refused" &&
    fail "package.sh signs with a key file inside the repository"
grep -q "inside the repository" "$tmp/refused" || fail "package.sh did not say why it refused the key: $(cat "$tmp/refused")"
tar -tzf "$archive" | grep -q '/$' && fail "the archive holds folders, whose modes would change ~/.local's"
mkdir -p "$tmp/user/.local"
tar -xzf "$archive" -C "$tmp/user/.local"
p=$tmp/user/.local
check_files "$p" share/zsh/site-functions "$release_libdir"
check_binary "$p/bin/karvo"
# The updater checks against the key that signed the feed, and only its public half is built in.
grep -qaF "$(cat "$tmp/release.pub")" "$p/bin/karvo" || fail "the release's program lacks the release key"
grep -qaF "$(cat "$tmp/release.key")" "$p/bin/karvo" && fail "the release's program holds the secret key"
check_launchers "$p" karvo
# The archive's D-Bus service starts ~/.local/bin/karvo of whoever's bus it is.
karvo_for_quit=$p/bin/karvo check_activation "$p/share/dbus-1/services" "$tmp/user" user
grep -rlF -e "$tmp" -e /usr/local "$p/share/applications" "$p/share/dbus-1" && fail "the archive names a prefix"
step "all passed"
