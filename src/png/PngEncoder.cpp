#include "png/PngEncoder.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

namespace karvo::png {

// Placeholder until the parallel encoder lands: Qt's writer.
QByteArray encode(const QImage& image, const EncodeOptions& options) {
    if (image.isNull())
        return {};
    QImage copy = image;
    if (options.dpiScale > 0) {
        const int dpm = static_cast<int>(std::lround(72.0 * options.dpiScale) / 0.0254);
        copy.setDotsPerMeterX(dpm);
        copy.setDotsPerMeterY(dpm);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(copy))
        return {};
    return bytes;
}

} // namespace karvo::png
