// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CaptureMode.h"

#include <QString>

namespace karvo {

// The command that starts a capture in the running instance, for a desktop's own keyboard
// settings where Karvo cannot bind global shortcuts itself: "karvo capture --mode image".
// A normal capture needs no mode.
QString captureCommand(CaptureMode mode);

// What the Shortcuts tab says there, under the commands.
QString shortcutsUnavailableNote();

} // namespace karvo
