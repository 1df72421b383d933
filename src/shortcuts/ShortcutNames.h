#pragma once

#include "core/CaptureMode.h"

#include <QString>

#include <array>

namespace karvo {

// The user-assignable global shortcuts; none has a default.
struct ShortcutName {
    const char* name;
    CaptureMode mode;
    const char* label; // in the menu and the recorder
};

inline constexpr std::array<ShortcutName, 3> shortcutNames = {{
    {"captureScreenshot", CaptureMode::normal, "Start Capture"},
    {"captureImage", CaptureMode::copyImage, "Capture Image"},
    {"captureText", CaptureMode::copyText, "Capture Text"},
}};

// The settings key of a name's shortcut: "GlobalShortcuts_captureText".
inline QString shortcutSettingsKey(const QString& name) {
    return QStringLiteral("GlobalShortcuts_") + name;
}

} // namespace karvo
