// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SelectionDamage.h"

#include <cmath>

namespace karvo::selection {
namespace {

// The corner marks reach 7.25 points outside the selection (6 out, 2.5 wide); one more for
// antialiasing. Along the sides only the 2-point border is drawn, 1 point either side.
constexpr int markReach = 9;
constexpr int borderReach = 3;
// Around a corner: its mark, 18 points along each side from 6 outside, and the rounded
// corner with the bit of veil outside it.
constexpr int cornerReach = 15;

QRect outer(const QRectF& r, int reach) {
    return r.toAlignedRect().adjusted(-reach, -reach, reach, reach);
}

// Whole pixels more than `reach` inside r; empty when nothing is left.
QRect inner(const QRectF& r, int reach) {
    const int left = static_cast<int>(std::ceil(r.left())) + reach;
    const int top = static_cast<int>(std::ceil(r.top())) + reach;
    const int right = static_cast<int>(std::floor(r.right())) - reach;
    const int bottom = static_cast<int>(std::floor(r.bottom())) - reach;
    if (right <= left || bottom <= top)
        return {};
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect labelRegion(const Footprint& f) {
    if (f.labelBox.isEmpty())
        return {};
    return f.labelBox.toAlignedRect().adjusted(-2, -2, 2, 2);
}

QRect cornerBox(QPointF corner) {
    const QPoint c = corner.toPoint();
    return QRect(c.x() - cornerReach, c.y() - cornerReach, 2 * cornerReach + 1,
                 2 * cornerReach + 1);
}

enum class Side { left, right, top, bottom };

// The band along one side, between the outer and inner rectangles.
QRect band(const QRect& o, const QRect& i, Side side) {
    switch (side) {
    case Side::left:
        return QRect(QPoint(o.left(), o.top()), QPoint(i.left() - 1, o.bottom()));
    case Side::right:
        return QRect(QPoint(i.right() + 1, o.top()), QPoint(o.right(), o.bottom()));
    case Side::top:
        return QRect(QPoint(o.left(), o.top()), QPoint(o.right(), i.top() - 1));
    case Side::bottom:
        return QRect(QPoint(o.left(), i.bottom() + 1), QPoint(o.right(), o.bottom()));
    }
    return {};
}

double sideCoordinate(const QRectF& r, Side side) {
    switch (side) {
    case Side::left:
        return r.left();
    case Side::right:
        return r.right();
    case Side::top:
        return r.top();
    case Side::bottom:
        return r.bottom();
    }
    return 0;
}

} // namespace

QRegion damage(const std::optional<Footprint>& before, const std::optional<Footprint>& after) {
    if (!before && !after)
        return {};
    if (!before || !after) {
        const Footprint& f = before ? *before : *after;
        return QRegion(outer(f.selection, markReach)) + labelRegion(f);
    }
    const QRectF a = before->selection, b = after->selection;
    const QRect ao = outer(a, borderReach), ai = inner(a, borderReach);
    const QRect bo = outer(b, borderReach), bi = inner(b, borderReach);
    QRegion region;
    if (inner(a, cornerReach).isEmpty() || inner(b, cornerReach).isEmpty()) {
        // Small enough for the corners to meet: all of both.
        region = QRegion(outer(a, markReach)) + outer(b, markReach);
    } else {
        for (Side side : {Side::left, Side::right, Side::top, Side::bottom}) {
            const QRegion was(band(ao, ai, side)), is(band(bo, bi, side));
            // A side that stayed keeps its pixels, except at ends that grew or shrank.
            region += sideCoordinate(a, side) == sideCoordinate(b, side) ? (was ^ is) : (was | is);
        }
        for (auto corner :
             {&QRectF::topLeft, &QRectF::topRight, &QRectF::bottomLeft, &QRectF::bottomRight}) {
            if ((a.*corner)() != (b.*corner)())
                region += QRegion(cornerBox((a.*corner)())) + cornerBox((b.*corner)());
        }
        region += QRegion(ai) ^ QRegion(bi);
    }
    if (before->labelBox != after->labelBox || before->labelText != after->labelText)
        region += QRegion(labelRegion(*before)) + labelRegion(*after);
    return region;
}

} // namespace karvo::selection
