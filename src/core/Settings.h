#pragma once

#include <QSettings>

namespace karvo {

// The user's preferences: one file named by the application id under the XDG config folder
// (~/.config/app.karvo.Karvo.conf). Defaults are never written; readers apply them.
inline QSettings appSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(KARVO_APP_ID));
}

} // namespace karvo
