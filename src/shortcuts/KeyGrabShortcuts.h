// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/GlobalShortcuts.h"
#include "shortcuts/KeyGrabber.h"
#include "shortcuts/ShortcutStore.h"

#include <QHash>

#include <optional>

namespace karvo {

// Global shortcuts on a desktop that grabs keys: each recorded name holds one grab, moved
// whenever the store's entry changes.
class KeyGrabShortcuts final : public GlobalShortcuts {
    Q_OBJECT
public:
    KeyGrabShortcuts(ShortcutStore& store, KeyGrabber& grabber, QObject* parent = nullptr);
    ~KeyGrabShortcuts() override;

    void onKeyUp(const QString& name, Action action) override;
    std::optional<Shortcut> shortcut(const QString& name) const override;
    void setShortcut(const QString& name, std::optional<Shortcut> shortcut) override;
    bool isTaken(const QString& name) const override;

private:
    struct Entry {
        Action action;
        std::optional<KeyCombination> grabbed;
        bool taken = false;
    };

    void follow(const QString& name);
    void released(const KeyCombination& combination);

    ShortcutStore& store_;
    KeyGrabber& grabber_;
    QHash<QString, Entry> entries_;
};

std::optional<KeyCombination> combinationOf(const Shortcut& shortcut);

} // namespace karvo
