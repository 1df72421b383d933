// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/PackageManagedUpdater.h"

#include "update/UpdateDialogs.h"

#include <QCoreApplication>

namespace karvo::update {

// Answers a check with one message through the dialogs it was given; no feed is read, and the
// message shows whether or not start() has run.
void PackageManagedUpdater::checkForUpdates() {
    dialogs_.showInformation(
        QCoreApplication::translate("karvo::update::PackageManagedUpdater",
                                    "Updates for this installation come from your system's "
                                    "package manager."));
}

} // namespace karvo::update
