#pragma once

#include <QSettings>
#include <QString>

namespace karvo {

// Settings files are opened only where nothing or a regular file (a link to one counts)
// stands at their path: QSettings opens its file as it is made and at every sync, and open()
// of a FIFO waits for a writer, on the main thread, for good.
enum class SettingsFileState { absent, regular, other };
SettingsFileState settingsFileState(const QString& path);

// Whether the settings file at path may be opened: absent or regular. For anything else one
// line on the output says the file is left alone, once (and again only after it was usable in
// between); the callers then use their defaults and write nothing.
bool usableSettingsFile(const QString& path);

// QSettings on the file at path when it may be opened; else a store that holds nothing and
// keeps no write (its status turns to AccessError at a sync).
QSettings settingsFile(const QString& path, QSettings::Format format = QSettings::IniFormat);

// The paths QSettings gives this application's user files, found without opening them, as
// making a QSettings to ask would: ~/.config/app.karvo.Karvo.conf and
// ~/.config/app.karvo.Karvo/updater.ini.
QString appSettingsPath();
QString updaterSettingsPath();

// The user's preferences: one file named by the application id under the XDG config folder
// (~/.config/app.karvo.Karvo.conf). Defaults are never written; readers apply them.
inline QSettings appSettings() {
    if (!usableSettingsFile(appSettingsPath()))
        return settingsFile(appSettingsPath());
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(KARVO_APP_ID));
}

} // namespace karvo
