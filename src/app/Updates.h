// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/UpdaterManager.h"

#include <functional>
#include <memory>

namespace karvo {

class Scheduler;
namespace update {
class UpdateDialogs;
}

// The updater this build runs with: Karvo's own for self-installed builds, one that points to
// the package manager for the others.
std::unique_ptr<update::UpdaterManager> makeUpdaterManager(update::UpdateDialogs& dialogs,
                                                           Scheduler& scheduler,
                                                           std::function<bool()> isBusy,
                                                           std::function<void()> restart);

} // namespace karvo
