// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace karvo {

// Physical key positions: Carbon virtual key codes (ANSI layout) and Linux evdev codes name
// the same keys, whatever the layout, so a shortcut survives a layout switch. X key codes are
// evdev codes + 8 on every current X server.
std::optional<int> evdevFromCarbon(int carbonKeyCode);
std::optional<int> carbonFromEvdev(int evdevCode);

// The menu's key equivalent of a code, lowercased: a letter, digit, "=" or "-"; empty for
// every other code.
QString keyEquivalentCharacter(int carbonKeyCode);

// F1 to F20: keys that a shortcut may use without a modifier.
bool isFunctionKey(int carbonKeyCode);

// The key's name on an ANSI keyboard ("A", "F5", "Return", "Keypad 1"); empty when unknown.
QString carbonKeyName(int carbonKeyCode);

} // namespace karvo
