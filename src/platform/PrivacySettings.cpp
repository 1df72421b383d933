// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivacySettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace karvo {

// Picks the privacy settings command from a colon-separated list of desktop names and starts it if
// the program is found. The first known name wins, whatever its case: "ubuntu:GNOME" passes over
// "ubuntu" and gives the GNOME command.
QStringList privacySettingsCommand(const QString& currentDesktop) {
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& d : desktops) {
        if (d.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("gnome-control-center"), QStringLiteral("privacy")};
        if (d.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("systemsettings"), QStringLiteral("kcm_app-permissions")};
    }
    return {};
}

void openPrivacySettings() {
    const QStringList command = privacySettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (command.isEmpty())
        return;
    // The first element is the program and the rest are its arguments.
    const QString program = QStandardPaths::findExecutable(command.first());
    if (!program.isEmpty())
        QProcess::startDetached(program, command.mid(1));
}

} // namespace karvo
