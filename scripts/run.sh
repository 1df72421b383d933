#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts Karvo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DKARVO_BUILD_TESTS=OFF -DKARVO_BUILD_BENCH=OFF
if [[ -z "${DISPLAY:-}" ]]; then
    echo "karvo: no graphical session (DISPLAY is not set); built build/src/app/karvo but cannot start it here." >&2
    exit 1
fi
exec build/src/app/karvo "$@"
