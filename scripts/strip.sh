#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The strip the packages are made with (scripts/package.sh): what `strip` drops, and the
# compilers' .comment notes too, which no program reads.
set -euo pipefail
exec strip --remove-section=.comment --remove-section=.note "$@"
