// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11PixelLayout.h"

#include <QtEndian>

#include <bit>

namespace karvo {
namespace {

// Pixels of 16 or 32 bits can be used in place only when the server's byte order is the host's.
constexpr bool hostLsbFirst = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;

bool masksAre(const X11PixelLayout& l, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return l.redMask == r && l.greenMask == g && l.blueMask == b;
}

// One channel of a pixel: its bits by mask and shift, widened or narrowed to 8 bits the way
// Qt's own conversions do (narrowing keeps the top bits, widening repeats them).
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m)
        : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    // The mask must be one unbroken run of bits: 0xff & 0x100 is 0 and passes, while 5 & 6 is 4
    // and fails.
    bool usable() const { return bits > 0 && ((mask >> shift) & ((mask >> shift) + 1)) == 0; }

    // Needs usable() first, as with zero bits the loop would never end. Five bits 10110 are
    // repeated to 1011010110, and dropping the last two gives 10110101; a ten-bit 1023 becomes
    // 1023 >> 2 = 255.
    std::uint32_t to8(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return v >> (bits - 8);
        std::uint32_t out = 0;
        int have = 0;
        while (have < 8) {
            out = (out << bits) | v;
            have += bits;
        }
        return out >> (have - 8);
    }
};

std::uint32_t readPixel(const uchar* p, int bytes, bool lsbFirst) {
    std::uint32_t v = 0;
    if (lsbFirst) {
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | p[i];
    } else {
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
    }
    return v;
}

} // namespace

// Rounds the row up to whole pad units. Five pixels of 24 bits are 120 bits, which a pad of 32
// makes 128, or 16 bytes.
int X11PixelLayout::bytesPerLine(int width) const {
    const int pad = scanlinePad > 0 ? scanlinePad : 32;
    const long long bits = static_cast<long long>(width) * bitsPerPixel;
    return static_cast<int>((bits + pad - 1) / pad * pad / 8);
}

QImage::Format directFormat(const X11PixelLayout& l) {
    if (l.bitsPerPixel == 32 && l.lsbFirst == hostLsbFirst) {
        // At depth 24 the top byte is padding and not alpha, hence RGB32.
        if (masksAre(l, 0xff0000, 0x00ff00, 0x0000ff))
            return l.depth == 32 ? QImage::Format_ARGB32_Premultiplied
                                 : (l.depth == 24 ? QImage::Format_RGB32 : QImage::Format_Invalid);
        if (l.depth == 30 && masksAre(l, 0x3ff00000, 0x000ffc00, 0x000003ff))
            return QImage::Format_RGB30;
        if (l.depth == 30 && masksAre(l, 0x000003ff, 0x000ffc00, 0x3ff00000))
            return QImage::Format_BGR30;
    }
    if (l.bitsPerPixel == 16 && l.lsbFirst == hostLsbFirst) {
        if (l.depth == 16 && masksAre(l, 0xf800, 0x07e0, 0x001f))
            return QImage::Format_RGB16;
        if (l.depth == 15 && masksAre(l, 0x7c00, 0x03e0, 0x001f))
            return QImage::Format_RGB555;
    }
    // Qt defines these two formats byte by byte, so the host's order does not matter here.
    if (l.bitsPerPixel == 24 && l.depth == 24 && masksAre(l, 0xff0000, 0x00ff00, 0x0000ff))
        return l.lsbFirst ? QImage::Format_BGR888 : QImage::Format_RGB888;
    return QImage::Format_Invalid;
}

QImage wrapPixels(uchar* data, int width, int height, const X11PixelLayout& layout,
                  QImageCleanupFunction cleanup, void* cleanupInfo) {
    const int stride = layout.bytesPerLine(width);
    const QImage::Format direct = directFormat(layout);
    if (direct != QImage::Format_Invalid) {
        QImage image(data, width, height, stride, direct, cleanup, cleanupInfo);
        // A null image has not taken over the cleanup, so it is run here.
        if (image.isNull() && cleanup)
            cleanup(cleanupInfo);
        return image;
    }

    // Any other true-colour layout: one pass into RGB32.
    QImage out;
    const Channel r(layout.redMask), g(layout.greenMask), b(layout.blueMask);
    const int bytes = layout.bitsPerPixel / 8;
    // A layout that fails this test leaves out null with height 0: the loop is skipped, but the
    // cleanup below still runs.
    if (r.usable() && g.usable() && b.usable() && layout.bitsPerPixel % 8 == 0 && bytes >= 1 &&
        bytes <= 4)
        out = QImage(width, height, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        const uchar* src = data + static_cast<qsizetype>(y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x, src += bytes) {
            const std::uint32_t p = readPixel(src, bytes, layout.lsbFirst);
            dst[x] = 0xff000000u | (r.to8(p) << 16) | (g.to8(p) << 8) | b.to8(p);
        }
    }
    // The pixels are copied by now, so the source buffer can go before the image is returned.
    if (cleanup)
        cleanup(cleanupInfo);
    return out;
}

} // namespace karvo
