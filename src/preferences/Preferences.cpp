#include "preferences/Preferences.h"

#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include <map>
#include <utility>

namespace karvo {
namespace {

enum class FileHealth { ok, malformed, unreadable, notRegular };

// QSettings keeps parsed files in a process-wide cache and reports a parse error only to the
// object that parsed, so the file's shape is checked here: every line blank, a comment, a
// section header or a key with "=".
FileHealth checkFile(const QString& path) {
    // A FIFO or a device there would hold this read, and QSettings', in open().
    if (!usableSettingsFile(path))
        return FileHealth::notRegular;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileHealth::ok;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileHealth::unreadable;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileHealth::unreadable;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') ? !line.endsWith(']') : !line.contains('='))
            return FileHealth::malformed;
        if (line.contains('\0'))
            return FileHealth::malformed;
    }
    return FileHealth::ok;
}

// What each file was like when last read, so that a broken file is named once, not on every
// read, and again when it breaks anew.
QMutex healthLock;
std::map<QString, FileHealth>& lastHealth() {
    static std::map<QString, FileHealth> health;
    return health;
}

FileHealth health(const QString& path) {
    const FileHealth h = checkFile(path);
    QMutexLocker locker(&healthLock);
    auto [it, inserted] = lastHealth().try_emplace(path, h);
    if (!inserted && it->second == h)
        return h;
    it->second = h;
    if (h == FileHealth::malformed)
        printLine(QStringLiteral("Settings file ") + path +
                  QStringLiteral(" is malformed: using the default preferences; the file is left "
                                 "as it is"));
    else if (h == FileHealth::unreadable)
        printLine(QStringLiteral("Settings file ") + path +
                  QStringLiteral(" cannot be read: using the default preferences; the file is "
                                 "left as it is"));
    return h;
}

} // namespace

QString defaultSaveFolder() {
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt names ~/Downloads even where it was never made; saving there would only fail.
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

std::optional<bool> storedBool(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The text format stores Bools as words.
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

Preferences::Preferences() : Preferences(appSettingsPath()) {}

Preferences::Preferences(QString filePath) : path_(std::move(filePath)) {}

QVariant Preferences::stored(const QString& key) const {
    if (health(path_) != FileHealth::ok)
        return {};
    return QSettings(path_, QSettings::IniFormat).value(key);
}

bool Preferences::store(const QString& key, const QVariant& value, QString* error) {
    QString why;
    switch (health(path_)) {
    case FileHealth::malformed:
        why = QStringLiteral("it is malformed");
        break;
    case FileHealth::unreadable:
        why = QStringLiteral("it cannot be read");
        break;
    case FileHealth::notRegular:
        why = QStringLiteral("it is not a regular file");
        break;
    case FileHealth::ok: {
        QSettings settings(path_, QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
        if (settings.status() == QSettings::NoError)
            return true;
        why = QStringLiteral("it cannot be written");
        break;
    }
    }
    if (error)
        *error = QStringLiteral("Cannot store \"") + key + QStringLiteral("\" in ") + path_ +
                 QStringLiteral(": ") + why;
    return false;
}

std::optional<QString> Preferences::storedSaveFolderPath() const {
    const QVariant value = stored(preferenceKey::saveFolderPath);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QString Preferences::saveFolderPath() const {
    return storedSaveFolderPath().value_or(defaultSaveFolder());
}

bool Preferences::highlightText() const {
    return storedBool(stored(preferenceKey::highlightText)).value_or(true);
}

bool Preferences::showInMenuBar() const {
    return storedBool(stored(preferenceKey::showInMenuBar)).value_or(true);
}

bool Preferences::setSaveFolderPath(const QString& path, QString* error) {
    return store(preferenceKey::saveFolderPath, path, error);
}

bool Preferences::setHighlightText(bool on, QString* error) {
    return store(preferenceKey::highlightText, on, error);
}

bool Preferences::setShowInMenuBar(bool on, QString* error) {
    return store(preferenceKey::showInMenuBar, on, error);
}

} // namespace karvo
