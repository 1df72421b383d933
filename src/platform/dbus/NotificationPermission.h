// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>

namespace karvo {

// Asks the desktop's notification server whether it is there (its capabilities); when none
// answers, says so on the diagnostic log and goes on. Nothing waits for the answer.
void requestNotificationPermission(const QDBusConnection& bus);

} // namespace karvo
