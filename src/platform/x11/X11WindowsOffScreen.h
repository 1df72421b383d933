// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowsOffScreen.h"

namespace karvo {

// On the X server: a round trip on the toolkit's connection, after which the server has
// handled every unmap sent before it; then, under a reparenting window manager, a look at the
// frames around the hidden windows until the manager has unmapped them too (at most
// kFrameBoundMs).
class X11WindowsOffScreen final : public WindowsOffScreen {
public:
    static constexpr int kPollMs = 2;
    static constexpr int kFrameBoundMs = 250;

    void flush() override;
    void whenGone(QObject* context, std::function<void()> done) override;

    // True when no hidden window of this program that a window manager still holds as mapped
    // sits in a frame that is still viewable.
    static bool framesGone();
};

} // namespace karvo
