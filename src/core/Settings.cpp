// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Settings.h"

#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {
namespace {

// The files already named as unusable, so that a file is named once, not at every read.
QMutex namedLock;
std::set<QString>& namedFiles() {
    static std::set<QString> files;
    return files;
}

// What QSettings uses for the user scope on XDG desktops, test mode included.
QString userConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace

SettingsFileState settingsFileState(const QString& path) {
    struct stat st {};
    // Followed: a settings file linked from a folder of dotfiles is the user's own file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SettingsFileState::absent
                                                   : SettingsFileState::other;
    return S_ISREG(st.st_mode) ? SettingsFileState::regular : SettingsFileState::other;
}

namespace {

// Names a file that is no regular file once, and again after it was usable in between.
bool noteUsable(const QString& path, bool usable) {
    QMutexLocker locker(&namedLock);
    if (usable) {
        namedFiles().erase(path);
        return true;
    }
    if (namedFiles().insert(path).second)
        printLine(QStringLiteral("Settings file ") + path +
                  QStringLiteral(" is not a regular file: using the defaults; the file is left "
                                 "as it is and nothing is written to it"));
    return false;
}

} // namespace

bool usableSettingsFile(const QString& path) {
    return noteUsable(path, settingsFileState(path) != SettingsFileState::other);
}

SettingsFileBytes readSettingsBytes(const QString& path) {
    SettingsFileBytes read;
    // Not even opened when it is known not to be a regular file: opening a device may act.
    read.state = settingsFileState(path);
    if (read.state != SettingsFileState::regular) {
        noteUsable(path, read.state == SettingsFileState::absent);
        return read;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        read.state = errno == ENOENT || errno == ENOTDIR ? SettingsFileState::absent
                                                         : SettingsFileState::regular;
        read.readError = read.state == SettingsFileState::regular;
        noteUsable(path, true);
        return read;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        read.state = SettingsFileState::other;
        noteUsable(path, false);
        return read;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            read.bytes.append(buffer, n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            read.readError = true;
            break;
        }
    }
    ::close(fd);
    noteUsable(path, true);
    return read;
}

QVariantMap parseSettings(const QByteArray& text) {
    if (text.isEmpty())
        return {};
    // QSettings parses files only: a private copy of the text, which nobody can swap.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(text) != text.size() || !copy.flush()) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            printLine(QStringLiteral("Cannot read the settings: no copy of them can be made in ") +
                      QDir::tempPath() + QStringLiteral(" (") + copy.errorString() +
                      QStringLiteral("); using the defaults"));
        return {};
    }
    const QSettings parsed(copy.fileName(), QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : parsed.allKeys())
        values.insert(key, parsed.value(key));
    return values;
}

QVariantMap readSettingsFile(const QString& path) {
    const SettingsFileBytes read = readSettingsBytes(path);
    if (read.state != SettingsFileState::regular || read.readError)
        return {};
    return parseSettings(read.bytes);
}

QSettings settingsFile(const QString& path, QSettings::Format format) {
    if (usableSettingsFile(path))
        return QSettings(path, format);
    // No file name: QSettings reads nothing and every write fails.
    return QSettings(QString(), format);
}

QSettings appSettings() {
    if (!usableSettingsFile(appSettingsPath()))
        return QSettings(QString(), QSettings::NativeFormat);
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(KARVO_APP_ID));
}

QString appSettingsPath() {
    return userConfigFolder() + QStringLiteral("/" KARVO_APP_ID ".conf");
}

QString updaterSettingsPath() {
    return userConfigFolder() + QStringLiteral("/" KARVO_APP_ID "/updater.ini");
}

} // namespace karvo
