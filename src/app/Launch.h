// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppState.h"
#include "app/CommandLine.h"
#include "platform/Scheduler.h"
#include "preferences/Preferences.h"

#include <functional>

namespace karvo {

// A plain `karvo` shows the settings window shortly after launch; a capture or a login
// start must not be covered by a window.
bool opensSettingsAtLaunch(const Command& initial);

// The launch's settings request, 0.1 s after it (when the launch asks for one).
void scheduleLaunchSettingsRequest(const Command& initial, Scheduler& scheduler, QObject* context,
                                   std::function<void()> request);

// Whether this launch's settings window is the first one, which tells how to take a capture:
// a plain launch while the preferences hold no earlier one. Stores that it has been.
bool isFirstRun(const Command& initial, Preferences& preferences);

} // namespace karvo
