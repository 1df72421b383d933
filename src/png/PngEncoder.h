// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

namespace karvo::png {

struct EncodeOptions {
    // Pixels per point. Written as the pHYs chunk: the scale rounded to one decimal, times
    // 72 dots per inch, on both axes (2 → 144 dpi, 2.96 → 216 dpi); 0 writes none.
    double dpiScale = 1.0;
    // 1 is the fastest, for the clipboard (the user waits): about the size of Qt's writer on
    // screen content, in a small fraction of its time. 2 to 9 are zlib's levels, slower, for
    // saved files: from 6 on they are smaller than level 1.
    int level = 1;
    // Bands compressed in parallel; 0 picks the machine's core count. The output does not
    // depend on it.
    int threads = 0;
};

// PNG bytes of the image: 8-bit RGB, or RGBA (not premultiplied) when some pixel is not
// opaque. Any other format is converted first. Empty when encoding fails (null image, out of
// memory), never a partial file.
QByteArray encode(const QImage& image, const EncodeOptions& options = {});

} // namespace karvo::png
