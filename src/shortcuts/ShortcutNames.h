// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CaptureMode.h"

#include <QCoreApplication>
#include <QString>

#include <array>

namespace karvo {

// The user-assignable global shortcuts; none has a default.
struct ShortcutName {
    const char* name;
    CaptureMode mode;
    const char* label; // English, for the log; shortcutTitle() for people
};

inline constexpr std::array<ShortcutName, 3> shortcutNames = {{
    {"captureScreenshot", CaptureMode::normal,
     QT_TRANSLATE_NOOP("karvo::ShortcutNames", "Start Capture")},
    {"captureImage", CaptureMode::copyImage,
     QT_TRANSLATE_NOOP("karvo::ShortcutNames", "Capture Image")},
    {"captureText", CaptureMode::copyText,
     QT_TRANSLATE_NOOP("karvo::ShortcutNames", "Capture Text")},
}};

// The label in the user's language: the settings row, the recorder, the desktop's list.
inline QString shortcutTitle(const ShortcutName& name) {
    return QCoreApplication::translate("karvo::ShortcutNames", name.label);
}

// The settings key of a name's shortcut: "GlobalShortcuts_captureText".
inline QString shortcutSettingsKey(const QString& name) {
    return QStringLiteral("GlobalShortcuts_") + name;
}

} // namespace karvo
