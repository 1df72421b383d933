// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/Shortcut.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace karvo {

// What one name's entry in the settings file comes to: a shortcut to grab, or nothing and,
// when the file held something for it, why it is not used (one line for the output).
struct StoredShortcut {
    std::optional<Shortcut> shortcut;
    QString refusal;
};

// The entries of `names` as the settings file holds them (an invalid QVariant where there is
// none), names in their fixed order: a name whose combination an earlier name holds gets
// nothing, so that one combination always starts the same capture.
std::vector<StoredShortcut> readStoredShortcuts(const QStringList& names,
                                                const QList<QVariant>& entries);

// The recorded shortcuts in the user's settings file, one JSON string per name. It notices
// its own writes at once and other processes' writes through the file, so a shortcut recorded
// or cleared anywhere is followed without a restart. What it refuses to use from the file it
// says on the output, once per name and reason.
class ShortcutStore final : public QObject {
    Q_OBJECT
public:
    explicit ShortcutStore(QStringList names, QObject* parent = nullptr);
    ~ShortcutStore() override;

    std::optional<Shortcut> shortcut(const QString& name) const;
    void setShortcut(const QString& name, std::optional<Shortcut> shortcut);
    // Reads the file again and announces what differs; the watcher calls it.
    void reload();

Q_SIGNALS:
    void changed(const QString& name);

private:
    std::vector<StoredShortcut> read() const;
    void watch();
    void notified();

    QStringList names_;
    QHash<QString, std::optional<Shortcut>> current_;
    QHash<QString, QString> refusals_;
    QString file_;
    QFileSystemWatcher watcher_; // the folder
    int inotify_ = -1;           // the file, for writes that end
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace karvo
