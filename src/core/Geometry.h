// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>

// The editor's model is in points with the origin at the lower-left corner and y growing
// upwards. QRectF/QPointF carry those values unchanged: x(), y() is the stored origin and
// width()/height() may be negative after a mirrored resize, so read extents through these.
namespace karvo::geom {

inline double minX(const QRectF& r) {
    return std::min(r.x(), r.x() + r.width());
}
inline double maxX(const QRectF& r) {
    return std::max(r.x(), r.x() + r.width());
}
inline double minY(const QRectF& r) {
    return std::min(r.y(), r.y() + r.height());
}
inline double maxY(const QRectF& r) {
    return std::max(r.y(), r.y() + r.height());
}
inline double midX(const QRectF& r) {
    return r.x() + r.width() / 2.0;
}
inline double midY(const QRectF& r) {
    return r.y() + r.height() / 2.0;
}

// Exactly the same point; QPointF's == allows for rounding.
inline bool samePoint(const QPointF& a, const QPointF& b) {
    return a.x() == b.x() && a.y() == b.y();
}

// Min/max form with positive size.
inline QRectF standardized(const QRectF& r) {
    return QRectF(minX(r), minY(r), maxX(r) - minX(r), maxY(r) - minY(r));
}

// Inclusive containment on all sides, as the platform's rectangle test with edges counted.
inline bool containsInclusive(const QRectF& r, const QPointF& p) {
    return p.x() >= minX(r) && p.x() <= maxX(r) && p.y() >= minY(r) && p.y() <= maxY(r);
}

// Half-open containment (min edges in, max edges out), the usual point-in-rectangle test.
inline bool contains(const QRectF& r, const QPointF& p) {
    return p.x() >= minX(r) && p.x() < maxX(r) && p.y() >= minY(r) && p.y() < maxY(r);
}

// y-up view point <-> Qt widget point (y down) for a view of the given height.
inline QPointF fromWidget(const QPointF& p, double viewHeight) {
    return QPointF(p.x(), viewHeight - p.y());
}
inline QPointF toWidget(const QPointF& p, double viewHeight) {
    return QPointF(p.x(), viewHeight - p.y());
}
inline QRectF rectToWidget(const QRectF& r, double viewHeight) {
    const QRectF s = standardized(r);
    return QRectF(s.x(), viewHeight - s.y() - s.height(), s.width(), s.height());
}
inline QRectF rectFromWidget(const QRectF& r, double viewHeight) {
    return QRectF(r.x(), viewHeight - r.y() - r.height(), r.width(), r.height());
}

// "(10.0, 20.0, 100.0, 50.0)": each number in its default decimal form, integers with ".0".
QString formatNumber(double v);
QString formatRect(const QRectF& r);

} // namespace karvo::geom
