#include "app/Launch.h"

namespace karvo {

bool opensSettingsAtLaunch(const Command& initial) {
    return initial.kind == Command::Kind::reopen && !initial.autostart;
}

void scheduleLaunchSettingsRequest(const Command& initial, AppState& state, Scheduler& scheduler,
                                   QObject* context) {
    if (!opensSettingsAtLaunch(initial))
        return;
    scheduler.singleShot(100, context, [&state] { state.setShouldOpenSettings(true); });
}

} // namespace karvo
