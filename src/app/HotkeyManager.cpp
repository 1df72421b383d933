// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HotkeyManager.h"

#include "shortcuts/ShortcutNames.h"

namespace karvo {

// Registers one key-up handler per entry of shortcutNames; each handler holds its own copies of
// beginCapture and the mode, outliving this call's arguments.
void setupHotkeys(GlobalShortcuts& shortcuts,
                  const std::function<void(CaptureMode)>& beginCapture) {
    for (const ShortcutName& n : shortcutNames) {
        const CaptureMode mode = n.mode;
        shortcuts.onKeyUp(QLatin1String(n.name), [beginCapture, mode] { beginCapture(mode); });
    }
}

} // namespace karvo
