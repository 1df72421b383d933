// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

#include <functional>
#include <vector>

class QKeyEvent;

namespace karvo {

// A global shortcut's combination by physical key: its evdev code and the modifiers held.
struct ReservedKey {
    int evdevCode = 0;
    Qt::KeyboardModifiers modifiers;

    friend bool operator==(const ReservedKey&, const ReservedKey&) = default;
};

// The recorded global shortcuts, asked at each key press so that one recorded meanwhile
// counts. During a capture their presses do nothing: the desktop gives them to Karvo, and
// while its overlay holds the keyboard they would otherwise reach the editor as its keys.
using ReservedKeys = std::function<std::vector<ReservedKey>()>;

// Shift, Ctrl, Alt and Meta (Super): the modifiers a combination is made of. The keypad and
// group flags say which key was pressed, not what was held.
Qt::KeyboardModifiers chordModifiers(Qt::KeyboardModifiers modifiers);

// Whether the press is one of `keys`: the same physical key (X and Wayland key codes are the
// evdev codes + 8) with exactly its modifiers. A press without a key code (a synthesized one)
// is none of them.
bool isReservedKey(const std::vector<ReservedKey>& keys, const QKeyEvent& event);

} // namespace karvo
