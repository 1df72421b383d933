// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CaptureMode.h"
#include "shortcuts/Shortcut.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace karvo {

// What the tray menu's items do; an unset one makes its item do nothing.
struct StatusActions {
    std::function<void(CaptureMode)> beginCapture;
    std::function<void()> checkForUpdates;
    std::function<void()> openPreferences;
    std::function<void()> openAbout;
    std::function<void()> quit;
};

// One entry of the tray menu, as built at launch.
struct StatusMenuEntry {
    enum class Kind { item, separator };
    Kind kind = Kind::item;
    QString title;
    QKeySequence hint; // empty: none
    std::function<void(const StatusActions&)> run;
};

// The key hint of a recorded shortcut: its character (lowercased) with its modifiers; none
// for a key without a character (Return, F5, the keypad, ...).
QKeySequence shortcutHint(const std::optional<Shortcut>& shortcut);

// The menu in its order, with the hints of the shortcuts recorded now.
QList<StatusMenuEntry>
statusMenuEntries(const std::function<std::optional<Shortcut>(const QString&)>& shortcutOf);

} // namespace karvo
