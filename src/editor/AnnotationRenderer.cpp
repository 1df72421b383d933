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

    QPainter painter(&result);
    if (!painter.isActive())
        return {};
    if (!inside.isEmpty()) {
        // Same-size rectangles in pixel space: a plain copy, no resampling.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(inside.translated(-source.topLeft())), screenshot, QRectF(inside));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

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
