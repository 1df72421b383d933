/*
 * Builds the frosted backdrop image in three stages: average the screen pixels down to a small
 * grid, blur that grid with repeated box passes, then recolour it and scale the wanted part back
 * up to device pixels. The entry point is frost, which takes the colour recipe from its caller and
 * runs shrink and boxBlur on the way. Nothing is kept between calls, and the source image is left
 * untouched because the work happens on converted or new images. Pixels are handled as packed
 * 32-bit words, four 8-bit channels at a time.
 */
#include "toolbar/GlassMaterial.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace karvo::glass {
namespace {

// One box pass along a line of `n` pixels `stride` apart, four 8-bit channels, edges clamped.
void boxLine(const std::uint32_t* in, std::uint32_t* out, int n, int stride, int radius) {
    // A running sum per channel makes the cost independent of the radius. For radius 2 the window
    // is 5 pixels, and adding half a window before dividing rounds to nearest: a sum of 1275 gives
    // (1275 + 2) / 5 = 255. The result cannot pass 255, so no channel spills into its neighbour.
    // `in` and `out` must not overlap, because source pixels are read again when they leave the
    // window.
    const int window = 2 * radius + 1;
    std::uint32_t sum[4] = {0, 0, 0, 0};
    const auto at = [&](int i) {
        return in[static_cast<std::ptrdiff_t>(std::clamp(i, 0, n - 1)) * stride];
    };
    for (int i = -radius; i <= radius; ++i) {
        const std::uint32_t p = at(i);
        for (int c = 0; c < 4; ++c)
            sum[c] += (p >> (8 * c)) & 0xff;
    }
    for (int i = 0; i < n; ++i) {
        std::uint32_t v = 0;
        for (int c = 0; c < 4; ++c)
            v |= ((sum[c] + window / 2) / window) << (8 * c);
        out[static_cast<std::ptrdiff_t>(i) * stride] = v;
        // The window slides by one: the pixel entering on the right is added and the one leaving
        // on the left is taken off. The difference may wrap below zero in unsigned arithmetic, but
        // adding it to the sum wraps back to the right value.
        const std::uint32_t add = at(i + radius + 1), drop = at(i - radius);
        for (int c = 0; c < 4; ++c)
            sum[c] += ((add >> (8 * c)) & 0xff) - ((drop >> (8 * c)) & 0xff);
    }
}

} // namespace

QImage boxBlur(const QImage& source, int radius, int passes) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A radius of 0 or less, or a null image, gives just the converted image.
    if (radius <= 0 || image.isNull())
        return image;
    const int w = image.width(), h = image.height();
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    QImage scratch(image.size(), QImage::Format_ARGB32_Premultiplied);
    // Asking for writable bits detaches the image from any data it shares with `source`, so the
    // caller's pixels stay as they were.
    auto* a = reinterpret_cast<std::uint32_t*>(image.bits());
    auto* b = reinterpret_cast<std::uint32_t*>(scratch.bits());
    for (int pass = 0; pass < passes; ++pass) {
        // Rows go from the image to the scratch buffer and columns come back, so after any number
        // of passes the result is in `image`. The vertical run uses the same line function with
        // the row length as its stride.
        for (int y = 0; y < h; ++y)
            boxLine(a + static_cast<std::ptrdiff_t>(y) * stride,
                    b + static_cast<std::ptrdiff_t>(y) * stride, w, 1, radius);
        for (int x = 0; x < w; ++x)
            boxLine(b + x, a + x, h, stride, radius);
    }
    image.setDevicePixelRatio(source.devicePixelRatio());
    return image;
}

QImage shrink(const QImage& source, int factor) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (factor <= 1)
        return image;
    const int sw = image.width(), sh = image.height();
    // Rounded up, so that leftover pixels get a block of their own: 10 pixels at factor 4 give (10
    // + 3) / 4 = 3 blocks, the last one 2 pixels wide.
    const int w = (sw + factor - 1) / factor;
    const int h = (sh + factor - 1) / factor;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(w) * 4);
    for (int oy = 0; oy < h; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = oy * factor, y1 = std::min(y0 + factor, sh);
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            std::uint32_t* s = sums.data();
            for (int x = 0; x < sw; x += factor, s += 4) {
                const int x1 = std::min(x + factor, sw);
                for (int i = x; i < x1; ++i) {
                    const std::uint32_t p = line[i];
                    s[0] += p & 0xff;
                    s[1] += (p >> 8) & 0xff;
                    s[2] += (p >> 16) & 0xff;
                    s[3] += p >> 24;
                }
            }
        }
        auto* outLine = reinterpret_cast<std::uint32_t*>(out.scanLine(oy));
        const std::uint32_t rows = static_cast<std::uint32_t>(y1 - y0);
        for (int ox = 0; ox < w; ++ox) {
            // Divides by the pixels really summed, not by factor², or the partial blocks at the
            // right and bottom would come out too dark and partly transparent.
            const std::uint32_t n =
                rows * static_cast<std::uint32_t>(std::min(factor, sw - ox * factor));
            const std::uint32_t* s = sums.data() + static_cast<std::size_t>(ox) * 4;
            outLine[ox] = ((s[0] + n / 2) / n) | (((s[1] + n / 2) / n) << 8) |
                          (((s[2] + n / 2) / n) << 16) | (((s[3] + n / 2) / n) << 24);
        }
    }
    return out;
}

Tint tintFor(bool darkScheme) {
    if (darkScheme)
        return {QColor(38, 38, 42), 0.55, 1.4};
    return {QColor(250, 250, 252), 0.6, 1.4};
}

QImage frost(const QImage& backdrop, const QRectF& inner, const Tint& tint) {
    const double dpr = backdrop.devicePixelRatio();
    const QSize outSize = (inner.size() * dpr).toSize();
    // With no backdrop or an empty area the result is plain glass colour, at least 1 × 1 pixel, so
    // the caller gets a usable image either way.
    if (backdrop.isNull() || outSize.isEmpty()) {
        QImage flat(outSize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        flat.fill(tint.color);
        flat.setDevicePixelRatio(dpr);
        return flat;
    }
    // Blur at half a point per pixel: the blur hides the coarser grid, and it is a few
    // hundred times cheaper than at 4K's full resolution.
    const int shrinkBy = std::max(1, static_cast<int>(std::lround(dpr * 2)));
    QImage small = shrink(backdrop, shrinkBy);
    // At a ratio of 2 the factor is 4, which leaves 0.5 pixels per point, and the 6-point radius
    // becomes 3 small pixels. At a ratio of 1 the factor is 2 and the radius is again 3.
    const double pixelsPerPoint = dpr / shrinkBy;
    small = boxBlur(small, std::max(1, static_cast<int>(std::lround(blurRadius * pixelsPerPoint))));

    // Richer colours and the glass colour over them, on the small image.
    const double s = tint.saturation, a = tint.amount;
    // The tint's share is worked out once, outside the loop. In the dark scheme red adds 38 × 0.55
    // = 20.9; a white pixel keeps 255 × 0.45 = 114.75, so its red ends at 136.
    const double tr = tint.color.red() * a, tg = tint.color.green() * a, tb = tint.color.blue() * a;
    for (int y = 0; y < small.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const QRgb p = line[x];
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
            // Luminance with the Rec. 709 weights. Saturation pushes each channel away from it:
            // with luminance 100, a channel of 200 at 1.4 becomes 240. Greys equal their luminance
            // and do not shift.
            const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const auto mix = [&](double c, double t) {
                const double saturated = std::clamp(l + (c - l) * s, 0.0, 255.0);
                return static_cast<int>(std::lround(saturated * (1 - a) + t));
            };
            line[x] = qRgb(mix(r, tr), mix(g, tg), mix(b, tb));
        }
    }

    // Back to device pixels, the inner part only, smoothly.
    QImage out(outSize, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    // Where the area reaches past the screen there is nothing behind it but the glass.
    out.fill(tint.color);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in small-image pixels while the target is in points, since the
    // painter applies the output's device pixel ratio itself.
    const QRectF source(inner.x() * pixelsPerPoint, inner.y() * pixelsPerPoint,
                        inner.width() * pixelsPerPoint, inner.height() * pixelsPerPoint);
    painter.drawImage(QRectF(QPointF(0, 0), inner.size()), small, source);
    return out;
}

} // namespace karvo::glass
