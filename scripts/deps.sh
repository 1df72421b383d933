#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing Karvo needs on Debian 12 (or Ubuntu), only
# what is missing. Runs apt-get as root, through sudo otherwise.
set -euo pipefail

# What the build links and runs with (the top CMakeLists.txt and its folders' find_package
# and pkg_check_modules), and the platform plugins and model it loads at run time.
runtime=(
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libqt6svg6
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xkb-dev zlib1g-dev
    qt6-wayland libwayland-dev wayland-protocols
    libcanberra-dev libdeflate-dev libtesseract-dev tesseract-ocr-eng libsodium-dev
    cmake ninja-build g++ pkg-config
)
testing=(
    googletest libgtest-dev libgmock-dev libbenchmark-dev libxcb-res0-dev libxcb-xtest0-dev
    xvfb xserver-xorg-core xserver-xorg-video-dummy xdotool xclip x11-xserver-utils x11-utils
    dbus dbus-x11 openbox trayer clang-format clang-tidy procps util-linux libpng-dev
    desktop-file-utils appstream lintian dpkg-dev file man-db zsh fish libglib2.0-bin
    libxcb-xfixes0-dev openssl fonts-dejavu-core binutils shellcheck
    sway swaybg wtype wl-clipboard pipewire
    xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
    clang libclang-rt-14-dev
)

want=("${runtime[@]}")
if [[ "${1:-}" == "--test" ]]; then
    want+=("${testing[@]}")
fi

missing=()
for pkg in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$pkg")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
