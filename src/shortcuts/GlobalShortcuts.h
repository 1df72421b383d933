// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/Shortcut.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace karvo {

// System-wide shortcuts by name: an action runs on the main thread each time the name's
// combination is released, anywhere on the desktop. Recording, changing or clearing a name's
// shortcut takes effect at once; the action stays registered.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    using QObject::QObject;

    virtual void onKeyUp(const QString& name, Action action) = 0;
    virtual std::optional<Shortcut> shortcut(const QString& name) const = 0;
    virtual void setShortcut(const QString& name, std::optional<Shortcut> shortcut) = 0;
    // The recorded combination is held by another program, so it does nothing here.
    virtual bool isTaken(const QString& name) const = 0;
    // False where the desktop lets no program bind global shortcuts: the user binds Karvo's
    // capture commands in the desktop's own keyboard settings instead.
    virtual bool isAvailable() const { return true; }

Q_SIGNALS:
    void shortcutChanged(const QString& name);
    void takenChanged(const QString& name);
    void availabilityChanged();
};

} // namespace karvo
