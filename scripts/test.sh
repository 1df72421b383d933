#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
scripts/build.sh
# The format check runs first: it is the cheapest failure.
scripts/check-format.sh
ctest --test-dir "${KARVO_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 300
scripts/test-install.sh
