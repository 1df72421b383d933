#pragma once

#include "shortcuts/Shortcut.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

namespace karvo {

// The recorded shortcuts in the user's settings file, one JSON string per name. It notices
// its own writes at once and other processes' writes through the file, so a shortcut recorded
// or cleared anywhere is followed without a restart.
class ShortcutStore final : public QObject {
    Q_OBJECT
public:
    explicit ShortcutStore(QStringList names, QObject* parent = nullptr);

    std::optional<Shortcut> shortcut(const QString& name) const;
    void setShortcut(const QString& name, std::optional<Shortcut> shortcut);
    // Reads the file again and announces what differs; the watcher calls it.
    void reload();

Q_SIGNALS:
    void changed(const QString& name);

private:
    void watch();

    QStringList names_;
    QHash<QString, std::optional<Shortcut>> current_;
    QString file_;
    QFileSystemWatcher watcher_;
};

} // namespace karvo
