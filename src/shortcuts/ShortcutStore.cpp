#include "shortcuts/ShortcutStore.h"

#include "core/Settings.h"
#include "shortcuts/ShortcutNames.h"

#include <QDir>
#include <QFileInfo>

namespace karvo {
namespace {

std::optional<Shortcut> readEntry(const QVariantMap& settings, const QString& name) {
    const QVariant value = settings.value(shortcutSettingsKey(name));
    // Only a string holds a shortcut; anything else is what another program left there.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return shortcutFromJson(value.toString());
}

} // namespace

ShortcutStore::ShortcutStore(QStringList names, QObject* parent)
    : QObject(parent), names_(std::move(names)), file_(appSettingsPath()) {
    QDir().mkpath(QFileInfo(file_).absolutePath());
    const QVariantMap settings = readSettingsFile(file_);
    for (const QString& name : std::as_const(names_))
        current_.insert(name, readEntry(settings, name));
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &ShortcutStore::reload);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &ShortcutStore::reload);
    watch();
}

std::optional<Shortcut> ShortcutStore::shortcut(const QString& name) const {
    return current_.value(name);
}

void ShortcutStore::setShortcut(const QString& name, std::optional<Shortcut> shortcut) {
    {
        QSettings settings = appSettings();
        if (shortcut)
            settings.setValue(shortcutSettingsKey(name), shortcutToJson(*shortcut));
        else
            settings.remove(shortcutSettingsKey(name));
    }
    reload();
}

void ShortcutStore::reload() {
    watch();
    const QVariantMap settings = readSettingsFile(file_);
    for (const QString& name : std::as_const(names_)) {
        const std::optional<Shortcut> now = readEntry(settings, name);
        if (now == current_.value(name))
            continue;
        current_.insert(name, now);
        Q_EMIT changed(name);
    }
}

void ShortcutStore::watch() {
    // The settings file is replaced on every write, and may not exist yet: the folder tells
    // of both, the file of edits in place.
    const QString dir = QFileInfo(file_).absolutePath();
    if (!watcher_.directories().contains(dir))
        watcher_.addPath(dir);
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_))
        watcher_.addPath(file_);
}

} // namespace karvo
