// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CaptureMode.h"
#include "shortcuts/GlobalShortcuts.h"

#include <functional>

namespace karvo {

// Connects the three shortcut names, once, to the capture each one starts on its release.
void setupHotkeys(GlobalShortcuts& shortcuts, const std::function<void(CaptureMode)>& beginCapture);

} // namespace karvo
