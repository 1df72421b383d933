// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/PortalLayout.h"

#include <cmath>

namespace karvo {
namespace {

// Cuts a single output's picture out of an image that shows the whole layout. outputRegion scales
// the output's logical edges, measured from the corner of the layout's bounding box, to image
// pixels, and cutOutput copies that region and brings it to the output's own size.
QRect boundingBox(const QList<OutputGeometry>& layout) {
    QRect box;
    for (const OutputGeometry& o : layout)
        box |= o.logical;
    return box;
}

// Both edges rounded on their own, so that outputs that touch in points touch in pixels.
int edge(int logical, int origin, double factor) {
    // At factor 1.5 the edge 1001 points from the origin lands on 1501.5 and rounds to 1502, both
    // as one output's right side and as its neighbour's left.
    return static_cast<int>(std::lround(static_cast<double>(logical - origin) * factor));
}

} // namespace

QRect outputRegion(const QList<OutputGeometry>& layout, QSize imageSize,
                   const OutputGeometry& output) {
    const QRect box = boundingBox(layout);
    if (box.isEmpty() || imageSize.isEmpty())
        return {};
    const double fx = static_cast<double>(imageSize.width()) / box.width();
    const double fy = static_cast<double>(imageSize.height()) / box.height();
    const QRect& l = output.logical;
    const int left = edge(l.x(), box.x(), fx);
    const int right = edge(l.x() + l.width(), box.x(), fx);
    const int top = edge(l.y(), box.y(), fy);
    const int bottom = edge(l.y() + l.height(), box.y(), fy);
    // Clipped to the image, so the copy in cutOutput never reaches past its border.
    return QRect(left, top, right - left, bottom - top) & QRect(QPoint(0, 0), imageSize);
}

QImage cutOutput(const QImage& layoutImage, const QList<OutputGeometry>& layout,
                 const OutputGeometry& output) {
    const QRect region = outputRegion(layout, layoutImage.size(), output);
    if (region.isEmpty() || output.pixelSize.isEmpty())
        return {};
    QImage cut = layoutImage.copy(region).convertToFormat(QImage::Format_RGB32);
    if (cut.size() != output.pixelSize)
        cut = cut.scaled(output.pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return cut;
}

} // namespace karvo
