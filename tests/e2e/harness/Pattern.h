// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The known pixels of the test desktop, shared by the pattern window and the tests. Every
// pixel depends on both coordinates and on its 256-pixel block, so an image that is offset,
// scaled, flipped or taken from the wrong monitor does not match anywhere.
namespace karvo::e2e::pattern {

// 0x00RRGGBB of the root background at root pixel (x, y).
constexpr std::uint32_t root(int x, int y) {
    const auto r = static_cast<std::uint32_t>(x & 0xff);
    const auto g = static_cast<std::uint32_t>(y & 0xff);
    const auto b = static_cast<std::uint32_t>(((x >> 8) * 37 + (y >> 8) * 101 + 64) & 0xff);
    return (r << 16) | (g << 8) | b;
}

// 0x00RRGGBB of the test window's content at window pixel (x, y): a different field, so the
// window stands out from the background.
constexpr std::uint32_t window(int x, int y) {
    const auto r = static_cast<std::uint32_t>(255 - (y & 0xff));
    const auto g = static_cast<std::uint32_t>(((x >> 4) * 29) & 0xff);
    const auto b = static_cast<std::uint32_t>(255 - (x & 0xff));
    return (r << 16) | (g << 8) | b;
}

constexpr int windowWidth = 640;
constexpr int windowHeight = 400;

// The dock panel along the top of the first monitor.
constexpr int panelHeight = 32;
constexpr std::uint32_t panelColour = 0x2a4d8f;

} // namespace karvo::e2e::pattern
