// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ResizeHandle.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The selection's geometry as plain functions, all in view points (origin lower left, y up).
// Rectangles may carry a negative width or height after a mirrored resize; everything here
// reads them through their minimum and maximum coordinates unless it says otherwise.
namespace karvo::selection {

// A first selection must be larger than this in both directions to be kept.
inline constexpr double discardSize = 10.0;
// A resize never makes a side shorter than this.
inline constexpr double minimumResizeSize = 20.0;
// Grip zones outside the rectangle: corner squares and edge bands.
inline constexpr double cornerZone = 10.0;
inline constexpr double edgeZone = 6.0;

inline constexpr double selectionCornerRadius = 4.0;
inline constexpr double borderWidth = 2.0;
inline constexpr double cornerMarkWidth = 2.5;
inline constexpr double cornerMarkOffset = 6.0;

// Gap between the toolbar, the selection and the screen edges.
inline constexpr double toolbarMargin = 8.0;

// Whether a released first selection is kept.
bool isLargeEnough(const QRectF& selection);

// The first selection spanned by the press point and the pointer.
QRectF spannedRect(const QPointF& anchor, const QPointF& p);
// Kept within `bounds`, the monitor's view: the pointer may go on to another monitor, the
// selection stays on its own.
QRectF spannedRect(const QPointF& anchor, const QPointF& p, const QRectF& bounds);

// `r` with each side moved inside `bounds`; a mirrored rectangle stays mirrored.
QRectF clampedSides(const QRectF& r, const QRectF& bounds);

// The grip under p; corners win over edges, the inside is never a grip.
std::optional<ResizeHandle> resizeHandleAt(const QRectF& selection, const QPointF& p);

// `start` with the sides that `handle` touches moved by the pointer's travel (dx, dy), kept
// at least minimumResizeSize on both axes. Works on the stored origin and size.
QRectF resizedRect(ResizeHandle handle, const QRectF& start, double dx, double dy);

// "400 × 200": the selection's size in pixels at `scale`, truncated.
QString sizeLabelText(const QRectF& selection, double scale);

struct ToolbarPlacement {
    QRectF frame;
    bool isAtTop = false;

    friend bool operator==(const ToolbarPlacement&, const ToolbarPlacement&) = default;
};

// Origin (lower-left corner) of the size label's box of size `box` in a view of size `bounds`.
// With the toolbar above the selection the label goes beside it, else above, else below where
// the toolbar (when there is one) leaves room, else inside the selection's top-left corner.
QPointF sizeLabelOrigin(const QRectF& selection, const QSizeF& box, const QSizeF& bounds,
                        const std::optional<ToolbarPlacement>& toolbar);

// Below the selection when it fits, else above it, else inside just above its bottom side;
// then kept toolbarMargin inside the view (the left edge wins for a toolbar wider than it).
ToolbarPlacement placeToolbar(const QRectF& selection, const QSizeF& toolbar, const QSizeF& bounds);

// The rounded L drawn 6 points outside one corner of the selection; `corner` must be a corner.
QPainterPath cornerMarkPath(ResizeHandle corner, const QRectF& selection);

} // namespace karvo::selection
