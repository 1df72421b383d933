// SPDX-License-Identifier: GPL-3.0-or-later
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

// Reads and writes the preferences in one settings file without overwriting a file it cannot make
// sense of. Reading goes from stored() through health() to readFile(), which judges the file's
// shape from its raw bytes, and a value is parsed out only when the file is ok; otherwise the
// typed readers fall back to their defaults. Writing goes through store(), which asks health()
// first and creates a QSettings only for a file that is ok. The process shares one table of last
// known file states, guarded by a mutex, so that a state is reported when it changes.
enum class FileHealth { ok, malformed, unreadable, notRegular };

// `text` is filled only when `health` is ok; an absent file is ok with empty text.
struct Reading {
    FileHealth health = FileHealth::ok;
    QByteArray text;
};

// QSettings keeps parsed files in a process-wide cache and reports a parse error only to the
// object that parsed, so the file's shape is checked here: every line blank, a comment, a
// section header or a key with "=". Read without waiting: a FIFO there would hold the reader
// in open().
Reading readFile(const QString& path) {
    SettingsFileBytes read = readSettingsBytes(path);
    if (read.state == SettingsFileState::other)
        return {FileHealth::notRegular, {}};
    // Nothing at the path is a healthy empty file, so defaults apply and store() may create it. A
    // link still found there, though its file is reported absent, counts as unreadable, which
    // keeps store() from writing.
    if (read.state == SettingsFileState::absent)
        return {QFileInfo(path).isSymLink() ? FileHealth::unreadable : FileHealth::ok, {}};
    if (read.readError)
        return {FileHealth::unreadable, {}};
    for (const QByteArray& raw : read.bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        // "[General]" and "a=1" pass; "[General" and "abc" make the whole file malformed.
        if (line.startsWith('[') ? !line.endsWith(']') : !line.contains('='))
            return {FileHealth::malformed, {}};
        if (line.contains('\0'))
            return {FileHealth::malformed, {}};
    }
    return {FileHealth::ok, std::move(read.bytes)};
}

// What each file was like when last read, so that a broken file is named once, not on every
// read, and again when it breaks anew.
QMutex healthLock;
// Hold healthLock for as long as the map or an iterator into it is in use.
std::map<QString, FileHealth>& lastHealth() {
    static std::map<QString, FileHealth> health;
    return health;
}

// The file is read before the lock is taken; the lock covers the table and the printing. For
// readings ok, malformed, malformed, ok, malformed the message appears twice, at the second and
// the fifth.
Reading health(const QString& path) {
    Reading reading = readFile(path);
    const FileHealth h = reading.health;
    QMutexLocker locker(&healthLock);
    auto [it, inserted] = lastHealth().try_emplace(path, h);
    if (!inserted && it->second == h)
        return reading;
    it->second = h;
    if (h == FileHealth::malformed)
        printLine(QStringLiteral("Settings file ") + path +
                  QStringLiteral(" is malformed: using the default preferences; the file is left "
                                 "as it is"));
    else if (h == FileHealth::unreadable)
        printLine(QStringLiteral("Settings file ") + path +
                  QStringLiteral(" cannot be read: using the default preferences; the file is "
                                 "left as it is"));
    return reading;
}

} // namespace

QString defaultSaveFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath() + QStringLiteral("/Pictures");
    return QDir(pictures).filePath(QStringLiteral("Screenshots"));
}

// The second isDir() looks at the parent of "Screenshots", which mkpath() may have made even when
// the last step failed.
QString makeDefaultSaveFolder() {
    QString screenshots = defaultSaveFolder();
    if (QDir().mkpath(screenshots) && QFileInfo(screenshots).isDir())
        return screenshots;
    // A file in its place, or a Pictures folder that cannot be written to.
    QString pictures = QFileInfo(screenshots).path();
    if (QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

// Strict on purpose of the defaults: QVariant::toBool() would turn a text such as "yes" into true,
// while here it gives none and the caller's default applies.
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

// The file is read and parsed anew on each call, so a change made by another program is seen at
// the next read.
QVariant Preferences::stored(const QString& key) const {
    const Reading reading = health(path_);
    if (reading.health != FileHealth::ok)
        return {};
    return parseSettings(reading.text).value(key);
}

bool Preferences::store(const QString& key, const QVariant& value, QString* error) {
    QString why;
    switch (health(path_).health) {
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
        QSettings settings = settingsFile(path_);
        settings.setValue(key, value);
        // Written out now rather than later, since status() can report a failed write only after
        // the attempt.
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

// A stored empty string is returned as it is; the default stands in only when no string is stored.
QString Preferences::saveFolderPath() const {
    return storedSaveFolderPath().value_or(defaultSaveFolder());
}

bool Preferences::highlightText() const {
    return storedBool(stored(preferenceKey::highlightText)).value_or(true);
}

bool Preferences::showInMenuBar() const {
    return storedBool(stored(preferenceKey::showInMenuBar)).value_or(true);
}

// Absent, of another type or in an unusable file, the value reads as false, so that start counts
// as a first launch.
bool Preferences::hasLaunchedBefore() const {
    return storedBool(stored(preferenceKey::hasLaunchedBefore)).value_or(false);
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

bool Preferences::setHasLaunchedBefore(bool on, QString* error) {
    return store(preferenceKey::hasLaunchedBefore, on, error);
}

} // namespace karvo
