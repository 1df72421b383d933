// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/AnnotationRenderer.h"

#include "core/Geometry.h"

#include <QPainter>

#include <cmath>
#include <limits>
#include <optional>

namespace karvo {

namespace {

// Truncated pixel extent, or nothing when it is not a usable image dimension.
std::optional<int> pixelExtent(double points, double scale) {
    const double pixels = std::trunc(points * scale);
    if (!(pixels >= 1) || pixels > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(pixels);
}

} // namespace

namespace {

void makeOpaque(QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            row[x] |= 0xff000000u;
    }
}

} // namespace

QImage AnnotationRenderer::render(const QImage& screenshot, const QRectF& selectionRect,
                                  const std::vector<Annotation>& annotations, double scale) {
    const QRectF r = geom::standardized(selectionRect);
    if (!(r.width() > 0) || !(r.height() > 0) || !(scale > 0) || !std::isfinite(scale))
        return {};
    const std::optional<int> pw = pixelExtent(r.width(), scale);
    const std::optional<int> ph = pixelExtent(r.height(), scale);
    if (!pw || !ph)
        return {};

    QImage result(*pw, *ph, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};

    // The screenshot's pixels under the selection. Anchored at the selection's lower-left
    // corner, where the annotations are anchored too; screenshot rows run top down.
    QRect source, inside;
    if (!screenshot.isNull()) {
        const int left = static_cast<int>(std::lround(r.x() * scale));
        const int bottom = static_cast<int>(std::lround(screenshot.height() - r.y() * scale));
        source = QRect(left, bottom - *ph, *pw, *ph);
        inside = source & screenshot.rect();
    }
    // Whatever the screenshot does not cover stays transparent.
    if (inside != source || inside.isEmpty())
        result.fill(Qt::transparent);

    if (!inside.isEmpty()) {
        QPainter copier(&result);
        if (!copier.isActive())
            return {};
        // Same-size rectangles in pixel space: a plain copy, no resampling.
        copier.setCompositionMode(QPainter::CompositionMode_Source);
        copier.drawImage(QRectF(inside.translated(-source.topLeft())), screenshot, QRectF(inside));
        copier.end();
        // A frozen X screen leaves each pixel's padding byte at 0; copied as it is, the
        // screen would come out transparent.
        if (!screenshot.hasAlphaChannel())
            makeOpaque(result, inside.translated(-source.topLeft()));
    }

    QPainter painter(&result);
    if (!painter.isActive())
        return {};

    // y-up points with the origin at the bitmap's lower-left corner.
    painter.setTransform(QTransform(scale, 0, 0, -scale, 0, *ph));
    for (Annotation annotation : annotations) {
        annotation.moveBy(-r.x(), -r.y());
        annotation.setSelected(false);
        annotation.draw(painter);
    }
    painter.end();

    result.setDevicePixelRatio(scale);
    return result;
}

QImage AnnotationRenderer::render(const QImage& screenshot, const QRectF& selectionRect,
                                  const std::vector<Annotation>& annotations) {
    const double scale = screenshot.isNull() ? 1.0 : screenshot.devicePixelRatio();
    return render(screenshot, selectionRect, annotations, scale);
}

} // namespace karvo
