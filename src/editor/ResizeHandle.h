// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace karvo {

// The eight grips around the selection. Raw values are part of the editor's contract.
enum class ResizeHandle : std::uint8_t {
    topLeft = 0,
    top = 1,
    topRight = 2,
    left = 3,
    right = 4,
    bottomLeft = 5,
    bottom = 6,
    bottomRight = 7,
};

// Only the corners carry a drawn mark, and so an opacity and a fade.
inline constexpr std::array<ResizeHandle, 4> cornerHandles{
    ResizeHandle::topLeft, ResizeHandle::topRight, ResizeHandle::bottomLeft,
    ResizeHandle::bottomRight};

constexpr bool isCorner(ResizeHandle h) {
    return h == ResizeHandle::topLeft || h == ResizeHandle::topRight ||
           h == ResizeHandle::bottomLeft || h == ResizeHandle::bottomRight;
}

// Index of a corner in cornerHandles.
constexpr int cornerIndex(ResizeHandle h) {
    switch (h) {
    case ResizeHandle::topLeft:
        return 0;
    case ResizeHandle::topRight:
        return 1;
    case ResizeHandle::bottomLeft:
        return 2;
    case ResizeHandle::bottomRight:
        return 3;
    default:
        return -1;
    }
}

const char* resizeHandleName(ResizeHandle h);

} // namespace karvo
