/*
 * Runs the settings request 100 ms after a start whose command is reopen without autostart; other
 * starts schedule nothing and drop the request.
 */
#include "app/Launch.h"

namespace karvo {

bool opensSettingsAtLaunch(const Command& initial) {
    return initial.kind == Command::Kind::reopen && !initial.autostart;
}

void scheduleLaunchSettingsRequest(const Command& initial, Scheduler& scheduler, QObject* context,
                                   std::function<void()> request) {
    if (!opensSettingsAtLaunch(initial))
        return;
    scheduler.singleShot(100, context, std::move(request));
}

} // namespace karvo
