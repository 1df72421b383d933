// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/ShortcutCommands.h"

#include <QCoreApplication>

namespace karvo {

// Builds the texts for setting up shortcuts by hand: the command for a capture mode, with the mode
// option left out for a normal capture, and a translated note.
QString captureCommand(CaptureMode mode) {
    QString command = QStringLiteral("karvo capture");
    if (mode != CaptureMode::normal)
        command += QStringLiteral(" --mode ") + QLatin1String(captureModeName(mode));
    return command;
}

QString shortcutsUnavailableNote() {
    // The context and the English text together find the translation, so changing either loses it.
    return QCoreApplication::translate(
        "karvo::ShortcutsTab",
        "This desktop does not let applications set global shortcuts: add each command as a "
        "custom shortcut in the desktop's keyboard settings");
}

} // namespace karvo
