#pragma once

#include <QByteArray>
#include <QImage>

namespace karvo::png {

struct EncodeOptions {
    // Written as the pHYs chunk: round(72 * scale) dots per inch on both axes; 0 writes none.
    double dpiScale = 1.0;
    // Fast for the clipboard (the user waits); saved files may ask for more.
    int level = 1;
    // Bands compressed in parallel; 0 picks the machine's core count.
    int threads = 0;
};

// PNG bytes of the image (8-bit RGB, or RGBA when it has an alpha channel), or an empty
// array when encoding fails.
QByteArray encode(const QImage& image, const EncodeOptions& options = {});

} // namespace karvo::png
