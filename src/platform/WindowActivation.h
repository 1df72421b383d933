// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace karvo {

// The window that had the focus before a capture, and giving it back.
class WindowActivation {
public:
    virtual ~WindowActivation() = default;
    virtual std::optional<std::uint32_t> frontmostWindow() = 0;
    virtual void activate(std::uint32_t window) = 0;
};

} // namespace karvo
