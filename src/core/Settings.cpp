#include "core/Settings.h"

#include "core/Log.h"

#include <QFile>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <set>
#include <sys/stat.h>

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

bool usableSettingsFile(const QString& path) {
    const bool usable = settingsFileState(path) != SettingsFileState::other;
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

QSettings settingsFile(const QString& path, QSettings::Format format) {
    if (usableSettingsFile(path))
        return QSettings(path, format);
    // No file name: QSettings reads nothing and every write fails.
    return QSettings(QString(), format);
}

QString appSettingsPath() {
    return userConfigFolder() + QStringLiteral("/" KARVO_APP_ID ".conf");
}

QString updaterSettingsPath() {
    return userConfigFolder() + QStringLiteral("/" KARVO_APP_ID "/updater.ini");
}

} // namespace karvo
