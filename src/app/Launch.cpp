// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Launch.h"

#include "core/Log.h"

namespace karvo {

// Tests the initial command once for both the delayed settings request and the first-run check, so
// a launch that opens no settings leaves the first run unspent.
bool opensSettingsAtLaunch(const Command& initial) {
    return initial.kind == Command::Kind::reopen && !initial.autostart;
}

void scheduleLaunchSettingsRequest(const Command& initial, Scheduler& scheduler, QObject* context,
                                   std::function<void()> request) {
    if (!opensSettingsAtLaunch(initial))
        return;
    scheduler.singleShot(100, context, std::move(request));
}

bool isFirstRun(const Command& initial, Preferences& preferences) {
    if (!opensSettingsAtLaunch(initial) || preferences.hasLaunchedBefore())
        return false;
    QString error;
    // A failed store is only printed; this launch still counts as the first.
    if (!preferences.setHasLaunchedBefore(true, &error))
        printLine(error);
    return true;
}

} // namespace karvo
