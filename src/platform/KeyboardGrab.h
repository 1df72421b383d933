// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace karvo {

// Holding the whole keyboard for one window, beyond what the input focus gives: keys still
// reach that window's focus widget. Fails while another client holds the keyboard, e.g. the
// desktop's own shortcut handler until the key that launched us is released.
class KeyboardGrab {
public:
    virtual ~KeyboardGrab() = default;
    virtual bool grab(std::uint32_t window) = 0;
    virtual void release() = 0;
};

} // namespace karvo
