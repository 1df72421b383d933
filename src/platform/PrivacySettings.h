// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace karvo {

// The program that shows the screen-sharing privacy settings of this desktop
// (XDG_CURRENT_DESKTOP), or nothing where the desktop has none that Karvo knows.
QStringList privacySettingsCommand(const QString& currentDesktop);

// Starts it, detached, when it is installed; otherwise does nothing.
void openPrivacySettings();

} // namespace karvo
