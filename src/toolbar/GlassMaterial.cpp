// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/GlassMaterial.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace karvo::glass {
namespace {

// The four 8-bit channels of a pixel spread into 16-bit lanes of one word, so that sums of
// up to 257 pixels add and subtract in a single operation: lanes 0 to 3 hold channels 0, 2,
// 1 and 3.
inline std::uint64_t spread(std::uint32_t p) {
    return (p & 0x00ff00ffu) | (static_cast<std::uint64_t>(p & 0xff00ff00u) << 24);
}

// Each lane of `sum` through `divide` (the rounded quotient of every possible sum), packed
// back into a pixel.
inline std::uint32_t packed(std::uint64_t sum, const std::uint8_t* divide) {
    const auto lane = [&](int i) -> std::uint32_t { return divide[(sum >> (16 * i)) & 0xffff]; };
    return lane(0) | (lane(2) << 8) | (lane(1) << 16) | (lane(3) << 24);
}

// The rounded quotient of every sum of `count` 8-bit values by `count`.
std::vector<std::uint8_t> divisionTable(int count) {
    std::vector<std::uint8_t> table(static_cast<std::size_t>(255 * count + 1));
    for (std::size_t v = 0; v < table.size(); ++v)
        table[v] = static_cast<std::uint8_t>((v + static_cast<std::size_t>(count) / 2) /
                                             static_cast<std::size_t>(count));
    return table;
}

// One box pass along each row of `w` pixels, four 8-bit channels, edges clamped. `padded`
// holds a row spread into lanes, `radius` pixels repeated on each side.
void boxRows(const std::uint32_t* in, std::uint32_t* out, int w, int h, int stride, int radius,
             const std::uint8_t* divide, std::vector<std::uint64_t>& padded) {
    const std::size_t window = 2 * static_cast<std::size_t>(radius) + 1;
    const auto width = static_cast<std::size_t>(w);
    padded.resize(width + window);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = in + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint32_t* outRow = out + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::size_t j = 0; j < padded.size(); ++j)
            padded[j] = spread(row[std::clamp(static_cast<int>(j) - radius, 0, w - 1)]);
        std::uint64_t sum = 0;
        for (std::size_t j = 0; j < window; ++j)
            sum += padded[j];
        for (std::size_t i = 0; i < width; ++i) {
            outRow[i] = packed(sum, divide);
            // Added before the drop is taken away, no lane ever goes below zero.
            sum += padded[i + window];
            sum -= padded[i];
        }
    }
}

// The same down each column, all columns at once, row by row, so that memory is read in
// order.
void boxColumns(const std::uint32_t* in, std::uint32_t* out, int w, int h, int stride, int radius,
                const std::uint8_t* divide, std::vector<std::uint64_t>& sums) {
    const auto row = [&](int y) {
        return in + static_cast<std::ptrdiff_t>(std::clamp(y, 0, h - 1)) * stride;
    };
    sums.assign(static_cast<std::size_t>(w), 0);
    for (int k = -radius; k <= radius; ++k) {
        const std::uint32_t* r = row(k);
        for (int x = 0; x < w; ++x)
            sums[static_cast<std::size_t>(x)] += spread(r[x]);
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* outRow = out + static_cast<std::ptrdiff_t>(y) * stride;
        const std::uint32_t* add = row(y + radius + 1);
        const std::uint32_t* drop = row(y - radius);
        for (int x = 0; x < w; ++x) {
            std::uint64_t& sum = sums[static_cast<std::size_t>(x)];
            outRow[x] = packed(sum, divide);
            sum += spread(add[x]);
            sum -= spread(drop[x]);
        }
    }
}

} // namespace

QImage boxBlur(const QImage& source, int radius, int passes) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0 || image.isNull())
        return image;
    // A window and the pixel entering it fit a 16-bit lane.
    radius = std::min(radius, 127);
    const std::vector<std::uint8_t> divide = divisionTable(2 * radius + 1);
    const int w = image.width(), h = image.height();
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    QImage scratch(image.size(), QImage::Format_ARGB32_Premultiplied);
    auto* a = reinterpret_cast<std::uint32_t*>(image.bits());
    auto* b = reinterpret_cast<std::uint32_t*>(scratch.bits());
    std::vector<std::uint64_t> lanes;
    for (int pass = 0; pass < passes; ++pass) {
        boxRows(a, b, w, h, stride, radius, divide.data(), lanes);
        boxColumns(b, a, w, h, stride, radius, divide.data(), lanes);
    }
    image.setDevicePixelRatio(source.devicePixelRatio());
    return image;
}

QImage shrink(const QImage& source, int factor) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (factor <= 1)
        return image;
    // A whole block's sums fit the 16-bit lanes.
    factor = std::min(factor, 16);
    const int sw = image.width(), sh = image.height();
    const int w = (sw + factor - 1) / factor;
    const int h = (sh + factor - 1) / factor;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int whole = sw / factor; // blocks without a partial column
    const std::vector<std::uint8_t> divideWhole = divisionTable(factor * factor);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(w));
    for (int oy = 0; oy < h; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y0 = oy * factor, y1 = std::min(y0 + factor, sh);
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int ox = 0; ox < whole; ++ox) {
                std::uint64_t s = 0;
                for (int i = 0; i < factor; ++i)
                    s += spread(line[ox * factor + i]);
                sums[static_cast<std::size_t>(ox)] += s;
            }
            for (int x = whole * factor; x < sw; ++x)
                sums[static_cast<std::size_t>(whole)] += spread(line[x]);
        }
        auto* outLine = reinterpret_cast<std::uint32_t*>(out.scanLine(oy));
        const int rows = y1 - y0;
        for (int ox = 0; ox < w; ++ox) {
            const std::uint64_t s = sums[static_cast<std::size_t>(ox)];
            const int n = rows * std::min(factor, sw - ox * factor);
            if (n == factor * factor) {
                outLine[ox] = packed(s, divideWhole.data());
                continue;
            }
            // Partial blocks, at the edges only.
            const auto lane = [&](int i) -> std::uint32_t {
                const auto v = static_cast<std::uint32_t>((s >> (16 * i)) & 0xffff);
                return (v + static_cast<std::uint32_t>(n) / 2) / static_cast<std::uint32_t>(n);
            };
            outLine[ox] = lane(0) | (lane(2) << 8) | (lane(1) << 16) | (lane(3) << 24);
        }
    }
    return out;
}

Tint tintFor(bool darkScheme) {
    if (darkScheme)
        return {QColor(38, 38, 42), 0.55, 1.4};
    return {QColor(250, 250, 252), 0.6, 1.4};
}

Blurred blur(const QImage& backdrop) {
    Blurred blurred;
    blurred.devicePixelRatio = backdrop.devicePixelRatio();
    if (backdrop.isNull())
        return blurred;
    // Blur at half a point per pixel: the blur hides the coarser grid, and it is a few
    // hundred times cheaper than at 4K's full resolution.
    const int shrinkBy =
        std::clamp(static_cast<int>(std::lround(blurred.devicePixelRatio * 2)), 1, 16);
    blurred.pixelsPerPoint = blurred.devicePixelRatio / shrinkBy;
    blurred.small =
        boxBlur(shrink(backdrop, shrinkBy),
                std::max(1, static_cast<int>(std::lround(blurRadius * blurred.pixelsPerPoint))));
    return blurred;
}

QImage frost(const QImage& backdrop, const QRectF& inner, const Tint& tint) {
    return frost(blur(backdrop), inner, tint);
}

QImage frost(const Blurred& blurred, const QRectF& inner, const Tint& tint) {
    const double dpr = blurred.devicePixelRatio;
    const QSize outSize = (inner.size() * dpr).toSize();
    if (blurred.small.isNull() || outSize.isEmpty()) {
        QImage flat(outSize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        flat.fill(tint.color);
        flat.setDevicePixelRatio(dpr);
        return flat;
    }
    const double pixelsPerPoint = blurred.pixelsPerPoint;
    // Richer colours and the glass colour over them, on the small image.
    QImage small = blurred.small.copy();
    const double s = tint.saturation, a = tint.amount;
    const double tr = tint.color.red() * a, tg = tint.color.green() * a, tb = tint.color.blue() * a;
    for (int y = 0; y < small.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const QRgb p = line[x];
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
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
    const QRectF source(inner.x() * pixelsPerPoint, inner.y() * pixelsPerPoint,
                        inner.width() * pixelsPerPoint, inner.height() * pixelsPerPoint);
    painter.drawImage(QRectF(QPointF(0, 0), inner.size()), small, source);
    return out;
}

} // namespace karvo::glass
