// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ReservedKeys.h"

#include <QKeyEvent>

#include <algorithm>

namespace karvo {

// Compares a key press with the recorded shortcuts by physical key, after reducing its modifiers
// to those a combination can hold.
Qt::KeyboardModifiers chordModifiers(Qt::KeyboardModifiers modifiers) {
    return modifiers &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isReservedKey(const std::vector<ReservedKey>& keys, const QKeyEvent& event) {
    constexpr quint32 evdevOffset = 8;
    // Stops the unsigned subtraction below from wrapping for codes under 8; scan code 38, for one,
    // becomes evdev code 30.
    if (event.nativeScanCode() <= evdevOffset)
        return false;
    const ReservedKey pressed{static_cast<int>(event.nativeScanCode() - evdevOffset),
                              chordModifiers(event.modifiers())};
    return std::find(keys.begin(), keys.end(), pressed) != keys.end();
}

} // namespace karvo
