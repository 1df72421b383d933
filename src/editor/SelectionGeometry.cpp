// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SelectionGeometry.h"

#include "core/Geometry.h"

#include <QStringBuilder>

#include <algorithm>
#include <cmath>

namespace karvo {

// Turns pointer positions and sizes into the selection's rectangles, grips, label and toolbar
// places and corner marks, keeping no state between calls. A first drag runs through spannedRect
// and isLargeEnough; a resize takes its grip from resizeHandleAt and its rectangle from
// resizedRect, which clampedSides can then hold to the view. The label's place depends on the
// toolbar's, so the toolbar is placed first. Since y grows upward, maxY is the top side
// throughout.
const char* resizeHandleName(ResizeHandle h) {
    switch (h) {
    case ResizeHandle::topLeft:
        return "topLeft";
    case ResizeHandle::top:
        return "top";
    case ResizeHandle::topRight:
        return "topRight";
    case ResizeHandle::left:
        return "left";
    case ResizeHandle::right:
        return "right";
    case ResizeHandle::bottomLeft:
        return "bottomLeft";
    case ResizeHandle::bottom:
        return "bottom";
    case ResizeHandle::bottomRight:
        return "bottomRight";
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn about
    // a grip that has no name.
    return "?";
}

namespace selection {

using geom::maxX;
using geom::maxY;
using geom::minX;
using geom::minY;

// Both comparisons are strict, so a side of exactly 10 points is too small. The absolute values
// let a mirrored rectangle pass by its real size.
bool isLargeEnough(const QRectF& selection) {
    return std::abs(selection.width()) > discardSize && std::abs(selection.height()) > discardSize;
}

// The result is never mirrored, whichever way the drag goes: anchor (50, 50) and pointer (20, 80)
// give origin (20, 50) and size 30 by 30.
QRectF spannedRect(const QPointF& anchor, const QPointF& p) {
    return QRectF(std::min(p.x(), anchor.x()), std::min(p.y(), anchor.y()),
                  std::abs(p.x() - anchor.x()), std::abs(p.y() - anchor.y()));
}

// Only the pointer is clamped; the anchor must already lie inside the bounds for the result to do
// so.
QRectF spannedRect(const QPointF& anchor, const QPointF& p, const QRectF& bounds) {
    return spannedRect(anchor, QPointF(std::clamp(p.x(), minX(bounds), maxX(bounds)),
                                       std::clamp(p.y(), minY(bounds), maxY(bounds))));
}

// Each side is clamped by itself, so the rectangle shrinks rather than shifts: x 90 and width 30
// in bounds from 0 to 100 keep x 90 with width 10. One wholly outside collapses to zero size,
// which the caller has to handle.
QRectF clampedSides(const QRectF& r, const QRectF& bounds) {
    const auto inX = [&](double v) { return std::clamp(v, minX(bounds), maxX(bounds)); };
    const auto inY = [&](double v) { return std::clamp(v, minY(bounds), maxY(bounds)); };
    const double x0 = inX(r.x()), x1 = inX(r.x() + r.width());
    const double y0 = inY(r.y()), y1 = inY(r.y() + r.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

namespace {

bool within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

} // namespace

std::optional<ResizeHandle> resizeHandleAt(const QRectF& r, const QPointF& p) {
    const double x0 = minX(r), x1 = maxX(r), y0 = minY(r), y1 = maxY(r);
    const double x = p.x(), y = p.y();
    const double c = cornerZone, e = edgeZone;
    // The ranges include their ends, so a point straight above the left side, at x0 and y1 + 4,
    // fits both the corner and the top band. Testing corners first decides such ties.
    if (within(x, x0 - c, x0) && within(y, y0 - c, y0))
        return ResizeHandle::bottomLeft;
    if (within(x, x1, x1 + c) && within(y, y0 - c, y0))
        return ResizeHandle::bottomRight;
    if (within(x, x0 - c, x0) && within(y, y1, y1 + c))
        return ResizeHandle::topLeft;
    if (within(x, x1, x1 + c) && within(y, y1, y1 + c))
        return ResizeHandle::topRight;
    if (within(x, x0, x1) && within(y, y1, y1 + e))
        return ResizeHandle::top;
    if (within(x, x0, x1) && within(y, y0 - e, y0))
        return ResizeHandle::bottom;
    if (within(x, x0 - e, x0) && within(y, y0, y1))
        return ResizeHandle::left;
    if (within(x, x1, x1 + e) && within(y, y0, y1))
        return ResizeHandle::right;
    return std::nullopt;
}

// The travel counts from the press and applies to the rectangle at that moment, so successive drag
// steps don't add up. Grips on the left or bottom move the origin and shrink the size by the same
// amount, which holds the opposite side still; top and right grips change only the size.
QRectF resizedRect(ResizeHandle handle, const QRectF& start, double dx, double dy) {
    double x = start.x(), y = start.y(), w = start.width(), h = start.height();
    switch (handle) {
    case ResizeHandle::topLeft:
        x += dx, w -= dx, h += dy;
        break;
    case ResizeHandle::top:
        h += dy;
        break;
    case ResizeHandle::topRight:
        w += dx, h += dy;
        break;
    case ResizeHandle::left:
        x += dx, w -= dx;
        break;
    case ResizeHandle::right:
        w += dx;
        break;
    case ResizeHandle::bottomLeft:
        x += dx, y += dy, w -= dx, h -= dy;
        break;
    case ResizeHandle::bottom:
        y += dy, h -= dy;
        break;
    case ResizeHandle::bottomRight:
        y += dy, w += dx, h -= dy;
        break;
    }
    const bool movesLeft = handle == ResizeHandle::topLeft || handle == ResizeHandle::left ||
                           handle == ResizeHandle::bottomLeft;
    const bool movesBottom = handle == ResizeHandle::bottomLeft || handle == ResizeHandle::bottom ||
                             handle == ResizeHandle::bottomRight;
    // Too small: the side opposite the grip stays where it was.
    if (std::abs(w) < minimumResizeSize) {
        // With x 100 and width 50, a left grip moved by 40 leaves width 10; x becomes 150 - 20 =
        // 130 and the right side stays at 150.
        if (movesLeft)
            x = maxX(start) - minimumResizeSize;
        // A slightly mirrored width also becomes +20; from -20 down it stays mirrored.
        w = minimumResizeSize;
    }
    if (std::abs(h) < minimumResizeSize) {
        if (movesBottom)
            y = maxY(start) - minimumResizeSize;
        h = minimumResizeSize;
    }
    return QRectF(x, y, w, h);
}

// Truncation drops a partly covered pixel: 33 points at scale 1.5 are 49.5 pixels and read 49.
QString sizeLabelText(const QRectF& selection, double scale) {
    const auto w = static_cast<long long>(std::trunc(scale * std::abs(selection.width())));
    const auto h = static_cast<long long>(std::trunc(scale * std::abs(selection.height())));
    return QString::number(w) % QStringLiteral(" \u00D7 ") % QString::number(h);
}

QPointF sizeLabelOrigin(const QRectF& r, const QSizeF& box, const QSizeF& bounds,
                        const std::optional<ToolbarPlacement>& toolbar) {
    const double bw = box.width(), bh = box.height();
    // A selection narrower than the label at the right edge would cut it off: it stays on
    // the view, its left edge winning for a view narrower than the label.
    const auto onView = [&](double x) { return std::max(0.0, std::min(x, bounds.width() - bw)); };
    const QPointF inside(onView(minX(r) + 4), maxY(r) - bh - 4);
    if (toolbar && toolbar->isAtTop) {
        // Beside the selection, tops aligned.
        if (bw + 8 < minX(r))
            return {minX(r) - bw - 8, maxY(r) - bh};
        // The right side is tried only after the left; a label 60 wide needs more than 68 points
        // free on either.
        if (bw + 8 < bounds.width() - maxX(r))
            return {maxX(r) + 8, maxY(r) - bh};
        return inside;
    }
    // The room test uses 8 points while the label sits 12 above the selection.
    if (maxY(r) + 8 + bh < bounds.height())
        return {onView(minX(r)), maxY(r) + 12};
    // Below, unless the toolbar hangs there too and would hide it.
    const QPointF below(onView(minX(r)), minY(r) - bh - 8);
    // The toolbar hangs 8 points below the selection, the same gap as this label, so the two can
    // collide when both are there.
    if (minY(r) - 8 - bh > 0 && !(toolbar && QRectF(below, box).intersects(toolbar->frame)))
        return below;
    return inside;
}

ToolbarPlacement placeToolbar(const QRectF& r, const QSizeF& toolbar, const QSizeF& bounds) {
    const double w = toolbar.width(), h = toolbar.height(), m = toolbarMargin;
    ToolbarPlacement placement;
    double y = minY(r) - h - m;
    // With the selection's bottom at 50 and a toolbar 40 high, y is 50 - 40 - 8 = 2, under the
    // margin, so the place above is tried.
    if (y < m) {
        y = maxY(r) + m;
        if (bounds.height() - m < y + h)
            y = minY(r) + m;
        else
            placement.isAtTop = true;
    }
    const double midX = (minX(r) + maxX(r)) / 2;
    double x = midX - w / 2;
    // The toolbar is centred on the selection until an edge stops it: a centre at 20 and width 100
    // give -30, which becomes 8.
    x = std::max(std::min(x, bounds.width() - w - m), m);
    y = std::max(std::min(y, bounds.height() - h - m), m);
    placement.frame = QRectF(x, y, w, h);
    return placement;
}

// Here c is the mark's outer corner, and a and b are unit vectors along its two arms, pointing
// back along the selection's sides.
QPainterPath cornerMarkPath(ResizeHandle corner, const QRectF& r) {
    const double o = cornerMarkOffset;
    QPointF c, a, b;
    switch (corner) {
    case ResizeHandle::bottomLeft:
        c = {minX(r) - o, minY(r) - o}, a = {0, 1}, b = {1, 0};
        break;
    case ResizeHandle::bottomRight:
        c = {maxX(r) + o, minY(r) - o}, a = {-1, 0}, b = {0, 1};
        break;
    case ResizeHandle::topLeft:
        c = {minX(r) - o, maxY(r) + o}, a = {1, 0}, b = {0, -1};
        break;
    case ResizeHandle::topRight:
        c = {maxX(r) + o, maxY(r) + o}, a = {0, -1}, b = {-1, 0};
        break;
    // Edge grips have no mark and get an empty path.
    default:
        return {};
    }
    QPainterPath path;
    path.moveTo(c + 8 * a);
    path.lineTo(c + 18 * a);
    // With both control points at c, the curve's middle lies 2.25 points from c along each arm,
    // which rounds the corner.
    path.cubicTo(c, c, c + 18 * b);
    path.lineTo(c + 8 * b);
    return path;
}

} // namespace selection
} // namespace karvo
