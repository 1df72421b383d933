// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/KeyboardGrab.h"

namespace karvo {

// An active X keyboard grab: X sends every key to the window, and Qt still hands each key to
// its focus widget (a Qt-level grab would pin them to one widget instead).
class X11KeyboardGrab final : public KeyboardGrab {
public:
    bool grab(std::uint32_t window) override;
    void release() override;
};

} // namespace karvo
