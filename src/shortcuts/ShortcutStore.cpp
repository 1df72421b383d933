// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/ShortcutStore.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "shortcuts/ShortcutNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace karvo {
namespace {

QString titleOf(const QString& name) {
    for (const ShortcutName& n : shortcutNames)
        if (name == QLatin1String(n.name))
            return QString::fromLatin1(n.label);
    return name;
}

} // namespace

std::vector<StoredShortcut> readStoredShortcuts(const QStringList& names,
                                                const QList<QVariant>& entries) {
    std::vector<StoredShortcut> out(static_cast<size_t>(names.size()));
    for (qsizetype i = 0; i < names.size() && i < entries.size(); ++i) {
        const QVariant& value = entries[i];
        if (!value.isValid())
            continue;
        StoredShortcut& mine = out[static_cast<size_t>(i)];
        const QString title = titleOf(names[i]);
        // Only a string holds a shortcut; anything else is what another program left there.
        const std::optional<Shortcut> s = value.typeId() == QMetaType::QString
                                              ? shortcutFromJson(value.toString())
                                              : std::nullopt;
        if (!s) {
            mine.refusal = QStringLiteral("Ignoring the shortcut of %1 in the settings file: it "
                                          "is not a recorded shortcut")
                               .arg(title);
            continue;
        }
        if (const std::optional<QString> why = shortcutRefusal(*s)) {
            mine.refusal = QStringLiteral("Ignoring the shortcut of %1 in the settings file: %2")
                               .arg(title, *why);
            continue;
        }
        const auto holder = std::find_if(out.begin(), out.begin() + i,
                                         [&](const StoredShortcut& o) { return o.shortcut == s; });
        if (holder != out.begin() + i) {
            mine.refusal = QStringLiteral("Ignoring the shortcut %1 of %2 in the settings file: "
                                          "%3 uses it")
                               .arg(shortcutLabel(*s), title, titleOf(names[holder - out.begin()]));
            continue;
        }
        mine.shortcut = s;
    }
    return out;
}

ShortcutStore::ShortcutStore(QStringList names, QObject* parent)
    : QObject(parent), names_(std::move(names)), file_(appSettingsPath()) {
    QDir().mkpath(QFileInfo(file_).absolutePath());
    const std::vector<StoredShortcut> now = read();
    for (qsizetype i = 0; i < names_.size(); ++i) {
        const StoredShortcut& s = now[static_cast<size_t>(i)];
        current_.insert(names_[i], s.shortcut);
        refusals_.insert(names_[i], s.refusal);
        if (!s.refusal.isEmpty())
            printLine(s.refusal);
    }
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &ShortcutStore::reload);
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0) {
        notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &ShortcutStore::notified);
    }
    watch();
}

ShortcutStore::~ShortcutStore() {
    delete notifier_; // before its descriptor goes
    if (inotify_ >= 0)
        ::close(inotify_);
}

void ShortcutStore::notified() {
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    while (::read(inotify_, buffer, sizeof buffer) > 0)
        any = true;
    if (any)
        reload();
}

std::optional<Shortcut> ShortcutStore::shortcut(const QString& name) const {
    // A name outside the list gives an empty optional.
    return current_.value(name);
}

void ShortcutStore::setShortcut(const QString& name, std::optional<Shortcut> shortcut) {
    {
        // The inner scope destroys this QSettings, which flushes the write before reload reads the
        // file.
        QSettings settings = appSettings();
        if (shortcut)
            settings.setValue(shortcutSettingsKey(name), shortcutToJson(*shortcut));
        else
            settings.remove(shortcutSettingsKey(name));
    }
    reload();
}

std::vector<StoredShortcut> ShortcutStore::read() const {
    const QVariantMap settings = readSettingsFile(file_);
    QList<QVariant> entries;
    for (const QString& name : std::as_const(names_))
        entries << settings.value(shortcutSettingsKey(name));
    return readStoredShortcuts(names_, entries);
}

void ShortcutStore::reload() {
    watch();
    const std::vector<StoredShortcut> now = read();
    QStringList differ;
    for (qsizetype i = 0; i < names_.size(); ++i) {
        const QString& name = names_[i];
        const StoredShortcut& s = now[static_cast<size_t>(i)];
        if (s.refusal != refusals_.value(name)) {
            refusals_.insert(name, s.refusal);
            if (!s.refusal.isEmpty())
                printLine(s.refusal);
        }
        if (s.shortcut != current_.value(name)) {
            current_.insert(name, s.shortcut);
            differ << name;
        }
    }
    // All settled before anyone hears: a name that gave its combination up and the one that
    // took it must not both seem to hold it.
    for (const QString& name : std::as_const(differ))
        Q_EMIT changed(name);
}

void ShortcutStore::watch() {
    // The settings file is replaced on every write, and may not exist yet: the folder tells
    // of both. An edit in place first empties the file, and reading it then would take every
    // shortcut away for a moment: for the file itself only a write that has ended counts.
    const QString dir = QFileInfo(file_).absolutePath();
    if (!watcher_.directories().contains(dir))
        watcher_.addPath(dir);
    // The same file keeps its watch; a new one after a replacement gets one.
    if (inotify_ >= 0)
        (void)inotify_add_watch(inotify_, QFile::encodeName(file_).constData(), IN_CLOSE_WRITE);
}

} // namespace karvo
