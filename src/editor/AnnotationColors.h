// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The annotation colours are the named system colours the toolbar's palette offers too.
#include "core/SystemColors.h"
