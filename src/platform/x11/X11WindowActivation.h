// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowActivation.h"

namespace karvo {

// _NET_ACTIVE_WINDOW under a window manager that supports it, the input focus otherwise.
class X11WindowActivation final : public WindowActivation {
public:
    std::optional<std::uint32_t> frontmostWindow() override;
    void activate(std::uint32_t window) override;
};

} // namespace karvo
