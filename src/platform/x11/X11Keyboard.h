#pragma once

#include <cstdint>

namespace karvo::x11 {

// An active keyboard grab on a window: X sends every key to it, and Qt still hands each key
// to that window's focus widget (a Qt-level grab would pin them to one widget instead).
// Fails while another client holds the keyboard, e.g. the desktop's own shortcut handler
// until the key that launched us is released.
bool grabKeyboard(std::uint32_t window);
void ungrabKeyboard();

} // namespace karvo::x11
