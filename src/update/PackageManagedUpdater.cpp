/*
 * Answers a requested update check with a message that points to the package manager.
 */
#include "update/PackageManagedUpdater.h"

#include "update/UpdateDialogs.h"

namespace karvo::update {

void PackageManagedUpdater::checkForUpdates() {
    dialogs_.showInformation(
        QStringLiteral("Updates for this installation come from your system's package manager."));
}

} // namespace karvo::update
