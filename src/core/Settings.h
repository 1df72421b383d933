// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariantMap>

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

// The file's bytes, read through a descriptor that cannot wait (O_NONBLOCK) and only when
// fstat calls it a regular file, so that a FIFO put in its place between a check and the read
// holds nothing. Something else there is named as usableSettingsFile names it.
struct SettingsFileBytes {
    SettingsFileState state = SettingsFileState::absent;
    QByteArray bytes;
    bool readError = false; // a regular file that could not be read (its mode, for example)
};
SettingsFileBytes readSettingsBytes(const QString& path);

// The keys and values of a settings file's text as QSettings reads them from a file.
QVariantMap parseSettings(const QByteArray& text);
// The keys and values of the settings file at path, read as readSettingsBytes reads it; none
// when nothing, or something other than a readable regular file, is there. Readers use this.
QVariantMap readSettingsFile(const QString& path);

// QSettings on the file at path when it may be opened, for writing; else a store that holds
// nothing and keeps no write (its status turns to AccessError at a sync).
QSettings settingsFile(const QString& path, QSettings::Format format = QSettings::IniFormat);

// The paths QSettings gives this application's user files, found without opening them, as
// making a QSettings to ask would: ~/.config/app.karvo.Karvo.conf and
// ~/.config/app.karvo.Karvo/updater.ini.
QString appSettingsPath();
QString updaterSettingsPath();

// The user's preferences: one file named by the application id under the XDG config folder
// (~/.config/app.karvo.Karvo.conf), checked as settingsFile checks. Defaults are never
// written; readers apply them.
QSettings appSettings();

} // namespace karvo
