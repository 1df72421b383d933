// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <cstdint>

namespace karvo {

// How the X server lays out the pixels of a Z-format image of the root window.
struct X11PixelLayout {
    int depth = 24;
    int bitsPerPixel = 32;
    int scanlinePad = 32; // bits
    std::uint32_t redMask = 0xff0000;
    std::uint32_t greenMask = 0x00ff00;
    std::uint32_t blueMask = 0x0000ff;
    bool lsbFirst = true; // image byte order

    int bytesPerLine(int width) const;
    friend bool operator==(const X11PixelLayout&, const X11PixelLayout&) = default;
};

// The QImage format whose bytes are exactly the server's, or Format_Invalid when the pixels
// have to be converted.
QImage::Format directFormat(const X11PixelLayout& layout);

// The server's pixels as a QImage: shared with `data` when the layout allows it (the caller
// keeps `data` alive, or passes a cleanup), otherwise converted once into Format_RGB32.
// Null when the layout is not a true-colour one that can be read.
QImage wrapPixels(uchar* data, int width, int height, const X11PixelLayout& layout,
                  QImageCleanupFunction cleanup = nullptr, void* cleanupInfo = nullptr);

} // namespace karvo
