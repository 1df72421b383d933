#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds into build/ (or $KARVO_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${KARVO_BUILD_DIR:-build}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${KARVO_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$dir"
