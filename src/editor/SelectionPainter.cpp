// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SelectionPainter.h"

#include "core/Geometry.h"
#include "core/SystemColors.h"
#include "editor/AnnotationEditing.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace karvo {

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// Testing against zero instead of for a positive size keeps rectangles with a negative width or
// height, as paint() standardizes the selection before drawing it.
bool hasArea(const QRectF& r) {
    return r.width() != 0 && r.height() != 0;
}

// Every blit and fill below runs under a clip of one rectangle: Qt's raster engine keeps its
// fast paths (a one-to-one copy of a scale-2 image, plain fills) only for a rectangular clip,
// not for the paint event's region.
void blit(QPainter& painter, const QImage& image, const QRect& r) {
    // setClipRect replaces the clip of the previous call, and this one stays in force after the
    // return: the veil fill that follows a blit in paintPixels() runs under it.
    painter.setClipRect(r);
    if (image.isNull()) {
        painter.fillRect(r, Qt::black);
        return;
    }
    // The image has the view's point size: matching source pixels copy one to one.
    const double dpr = image.devicePixelRatio();
    // The source rectangle is in image pixels. At a ratio of 2, a target at (10, 20) sized 30 by
    // 40 reads from (20, 40) sized 60 by 80.
    painter.drawImage(QRectF(r), image, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

} // namespace

SelectionPainter::SelectionPainter() {
    labelFont_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Qt 6.4 cannot ask for tabular digits; the system sans fonts have them anyway.
    labelFont_.setPixelSize(12);
    labelFont_.setWeight(QFont::Medium);
}

// Dropping the veiled copy makes the next fully dimmed paint build it again from the new image;
// otherwise the old picture would stay around the selection. No damage is returned, so the caller
// has to arrange the repaint.
void SelectionPainter::setScreenshot(const QImage& image) {
    screenshot_ = image;
    veiledScreenshot_ = QImage();
}

double SelectionPainter::backingScale() const {
    if (!screenshot_.isNull())
        return screenshot_.devicePixelRatio();
    return fallbackScale_;
}

// The remembered footprint was converted to widget coordinates with the old height, so it no
// longer says where anything lies. It is forgotten, and the damage is worked out from the new
// footprint alone.
QRegion SelectionPainter::setViewSize(QSize size) {
    viewSize_ = size;
    painted_.reset();
    return takeDamage();
}

QRegion SelectionPainter::setSelection(const std::optional<QRectF>& selection) {
    selection_ = selection;
    return takeDamage();
}

// The toolbar is not drawn here, but the size label is placed with regard to it, so a new
// placement can move the label and cause damage.
QRegion SelectionPainter::setToolbar(const std::optional<selection::ToolbarPlacement>& toolbar) {
    toolbar_ = toolbar;
    return takeDamage();
}

// Handles without a corner index, for which cornerIndex() is negative, report the normal opacity.
double SelectionPainter::cornerOpacity(ResizeHandle corner) const {
    const int i = cornerIndex(corner);
    return i < 0 ? cornerOpacityNormal : cornerOpacities_[static_cast<std::size_t>(i)];
}

// The opacity is stored even without a selection, so marks drawn later start from it. Opacity is
// not part of the footprint, which is why the rectangle to repaint is worked out here and not by
// takeDamage().
QRect SelectionPainter::setCornerOpacity(ResizeHandle corner, double opacity) {
    const int i = cornerIndex(corner);
    if (i < 0)
        return {};
    cornerOpacities_[static_cast<std::size_t>(i)] = opacity;
    if (!selection_)
        return {};
    const QRectF mark = selection::cornerMarkPath(corner, *selection_).boundingRect();
    // The path's bounding rectangle ignores the width of the pen, so the margin makes room for the
    // stroke and its soft edge.
    return geom::rectToWidget(mark, viewSize_.height()).toAlignedRect().adjusted(-3, -3, 3, 3);
}

QColor SelectionPainter::modeColor(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::normal:
        return systemColor::white;
    case CaptureMode::copyImage:
        return systemColor::blue;
    case CaptureMode::copyText:
        return systemColor::orange;
    }
    return systemColor::white;
}

std::optional<SelectionPainter::SizeLabel> SelectionPainter::sizeLabel() const {
    if (!selection_ || !hasArea(*selection_))
        return std::nullopt;
    SizeLabel label;
    label.text = selection::sizeLabelText(*selection_, backingScale());
    // Measuring is repeated only when the text changes. The text alone is enough as the key
    // because the font is fixed in the constructor; the position is still computed on each call.
    if (label.text != labelSizeText_) {
        labelSizeText_ = label.text;
        labelTextSize_ = QFontMetricsF(labelFont_).size(Qt::TextSingleLine, label.text);
    }
    const QSizeF textSize = labelTextSize_;
    // The box leaves 6 points at each side of the text and 3 above and below: text of 60 by 15
    // gets a box of 72 by 21.
    const QSizeF box(textSize.width() + 12, textSize.height() + 6);
    const QPointF origin =
        selection::sizeLabelOrigin(*selection_, box, QSizeF(viewSize_), toolbar_);
    label.box = QRectF(origin, box);
    label.textRect = QRectF(origin + QPointF(6, 3), textSize);
    return label;
}

// The order sets what lies on top: image and veil, then border and corner marks, then the label,
// then the annotations. The painter comes back with its transform, clip and pen changed.
void SelectionPainter::paint(QPainter& painter, const QRegion& region, CaptureMode mode,
                             const AnnotationEditing& annotations) {
    const bool hasSelection = selection_ && hasArea(*selection_);
    const QRectF selection = hasSelection ? geom::standardized(*selection_) : QRectF();

    // The image and the veil are pixel layers, painted in widget coordinates.
    paintPixels(painter, region,
                hasSelection ? geom::rectToWidget(selection, viewSize_.height()) : QRectF());
    if (!hasSelection)
        return;

    // From here on the painter works in view points, y up.
    painter.setTransform(flip());
    painter.setRenderHint(QPainter::Antialiasing);
    paintSelection(painter, selection, region, mode);
    if (const auto label = sizeLabel())
        paintSizeLabel(painter, *label, region);

    painter.setClipping(false);
    // The rectangle is in view points, so the flip must be in force here; clipTo() and
    // paintSizeLabel() both put it back before they return. This clip replaces the last piece's
    // clip and keeps annotations inside the selection.
    painter.setClipRect(selection);
    paintAnnotations(painter, region, *selection_, annotations);
}

void SelectionPainter::paintAnnotations(QPainter& painter, const QRegion& region,
                                        const QRectF& selection,
                                        const AnnotationEditing& annotations) {
    std::vector<QRectF> exposed;
    exposed.reserve(static_cast<std::size_t>(region.rectCount()));
    // Annotations are painted in view points, so the exposed rectangles are converted to match.
    for (const QRect& r : region)
        exposed.push_back(geom::rectFromWidget(QRectF(r), viewSize_.height()));
    annotations.paint(painter, selection, exposed);
}

void SelectionPainter::paintPixels(QPainter& painter, const QRegion& region,
                                   const QRectF& selection) {
    // Rounds outward to whole pixels: a selection from 10.3 to 20.7 gives a hole from 10 to 21.
    const QRect hole = selection.isEmpty() ? QRect() : selection.toAlignedRect();
    if (dimmingOpacity_ <= 0) {
        for (const QRect& r : region)
            blit(painter, screenshot_, r);
        return;
    }
    const QColor veil = withAlpha(Qt::black, dimmingOpacity_);
    // At its final strength the veil never changes again: copy from a veiled image made once
    // instead of blending over every repaint.
    const bool isVeilFinal = dimmingOpacity_ >= fullDimming && !screenshot_.isNull();
    if (isVeilFinal && veiledScreenshot_.isNull()) {
        veiledScreenshot_ = screenshot_.copy();
        QPainter dim(&veiledScreenshot_);
        // The size is in pixels while the painter counts in points, so at a ratio above 1 the
        // rectangle reaches past the image and still covers all of it. The painter ends with this
        // block, before the image is drawn from.
        dim.fillRect(QRect(QPoint(0, 0), veiledScreenshot_.size()), veil);
    }
    // Taking the hole out first means the selection is never veiled and then uncovered; it is
    // copied clear below.
    for (const QRect& r : region - QRegion(hole)) {
        if (isVeilFinal) {
            blit(painter, veiledScreenshot_, r);
        } else {
            blit(painter, screenshot_, r);
            painter.fillRect(r, veil);
        }
    }
    if (hole.isEmpty())
        return;
    for (const QRect& r : region& hole)
        blit(painter, screenshot_, r);
    paintVeilCorners(painter, region, selection, hole, veil);
}

void SelectionPainter::paintVeilCorners(QPainter& painter, const QRegion& region,
                                        const QRectF& selection, const QRect& hole,
                                        const QColor& veil) {
    // The selection is uncovered with rounded corners: a little of each corner square stays
    // veiled. Where its straight edges fall between pixels the border covers them.
    const double radius = selection::selectionCornerRadius;
    // One pixel more than the rounded-up radius, as the hole's edge may lie up to a pixel outside
    // the selection's. A radius of 8 gives 9.
    const int side = static_cast<int>(std::ceil(radius)) + 1;
    QRegion squares;
    squares += QRect(hole.left(), hole.top(), side, side);
    // QRect::right() is the last column inside, hence the + 1: a hole 100 wide starting at 10 ends
    // at 109, and a side of 9 begins at 101.
    squares += QRect(hole.right() - side + 1, hole.top(), side, side);
    squares += QRect(hole.left(), hole.bottom() - side + 1, side, side);
    squares += QRect(hole.right() - side + 1, hole.bottom() - side + 1, side, side);
    // In a hole smaller than the squares they would stick out and veil pixels a second time, so
    // they are cut to it.
    const QRegion exposed = squares & hole & region;
    if (exposed.isEmpty())
        return;
    QPainterPath outside;
    // With this rule the area inside both shapes counts as outside, so only the slivers between
    // the hole and the rounded rectangle are filled.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(hole);
    outside.addRoundedRect(selection, radius, radius);
    painter.setClipRegion(exposed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outside, veil);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// Maps y to height - y and is its own inverse: in a view 600 high, 100 becomes 500.
QTransform SelectionPainter::flip() const {
    return QTransform(1, 0, 0, -1, 0, viewSize_.height());
}

// Limits drawing to the exposed part of the bounds, with a pixel's margin for antialiasing. On
// false the painter still has its earlier clip, so the caller must skip the drawing.
bool SelectionPainter::clipTo(QPainter& painter, const QRegion& region,
                              const QRectF& viewBounds) const {
    const QRect bounds =
        geom::rectToWidget(viewBounds, viewSize_.height()).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRegion part = region & bounds;
    if (part.isEmpty())
        return false;
    // Clips are given in widget coordinates.
    painter.resetTransform();
    if (part.rectCount() == 1)
        painter.setClipRect(part.boundingRect());
    else
        painter.setClipRegion(part);
    painter.setTransform(flip());
    return true;
}

void SelectionPainter::paintSelection(QPainter& painter, const QRectF& selection,
                                      const QRegion& region, CaptureMode mode) {
    const QColor color = modeColor(mode);
    paintBorder(painter, selection, region, color);
    if (mode != CaptureMode::normal)
        return;
    for (ResizeHandle corner : {ResizeHandle::bottomLeft, ResizeHandle::bottomRight,
                                ResizeHandle::topLeft, ResizeHandle::topRight}) {
        const QPainterPath mark = selection::cornerMarkPath(corner, selection);
        const double w = selection::cornerMarkWidth;
        // The bounds are widened by the full pen width, which holds both the half stroke and the
        // round caps.
        if (!clipTo(painter, region, mark.boundingRect().adjusted(-w, -w, w, w)))
            continue;
        QPen pen(withAlpha(color, cornerOpacity(corner)), w);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawPath(mark);
    }
}

void SelectionPainter::paintBorder(QPainter& painter, const QRectF& selection,
                                   const QRegion& region, const QColor& color) {
    const double radius = selection::selectionCornerRadius;
    const double half = selection::borderWidth / 2;
    QPen pen(color, selection::borderWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setBrush(Qt::NoBrush);
    // Each corner arc takes radius + 1 along a side, so two need 2 * radius + 2; at a radius of 8
    // that is 18 points. Smaller selections are stroked in one piece.
    if (selection.width() < 2 * radius + 2 || selection.height() < 2 * radius + 2) {
        if (clipTo(painter, region, selection.adjusted(-half, -half, half, half))) {
            painter.setPen(pen);
            painter.drawRoundedRect(selection, radius, radius);
        }
        return;
    }
    // A stroke costs its whole length to rasterize however little of it is exposed, so the
    // rounded rectangle is drawn as four straight bands and four corner arcs, each only where
    // it is exposed. The arcs overlap the bands by a point, which leaves no seam.
    const double x0 = selection.left(), x1 = selection.right();
    const double y0 = selection.top(), y1 = selection.bottom(); // y up: top() is the minimum
    const double w = selection.width(), h = selection.height();
    const QRectF bands[] = {
        {x0 - half, y0 + radius, 2 * half, h - 2 * radius},
        {x1 - half, y0 + radius, 2 * half, h - 2 * radius},
        {x0 + radius, y0 - half, w - 2 * radius, 2 * half},
        {x0 + radius, y1 - half, w - 2 * radius, 2 * half},
    };
    for (const QRectF& band : bands) {
        if (clipTo(painter, region, band))
            painter.fillRect(band, color);
    }
    // Quarter circles as cubic curves, from the vertical side round to the horizontal one.
    constexpr double kappa = 0.5522847498;
    struct Corner {
        // Both vectors point from the corner into the selection, so one formula draws all four
        // arcs.
        QPointF c, u, v; // corner, unit vectors along its vertical and horizontal sides
    };
    const Corner corners[] = {
        {{x0, y0}, {0, 1}, {1, 0}},
        {{x1, y0}, {0, 1}, {-1, 0}},
        {{x0, y1}, {0, -1}, {1, 0}},
        {{x1, y1}, {0, -1}, {-1, 0}},
    };
    painter.setPen(pen);
    for (const Corner& k : corners) {
        // Where the vectors are negative the second point lies below or left of the first, giving
        // a negative size; normalized() turns it round.
        const QRectF box = QRectF(k.c, k.c + (radius + 1) * (k.u + k.v)).normalized();
        if (!clipTo(painter, region, box.adjusted(-half, -half, half, half)))
            continue;
        QPainterPath arc;
        arc.moveTo(k.c + (radius + 1) * k.u);
        arc.lineTo(k.c + radius * k.u);
        // The control points lie kappa times the radius from the arc's ends, which approximates a
        // quarter circle. At a radius of 10 that is about 5.52 from the end and 4.48 from the
        // corner.
        arc.cubicTo(k.c + radius * (1 - kappa) * k.u, k.c + radius * (1 - kappa) * k.v,
                    k.c + radius * k.v);
        arc.lineTo(k.c + (radius + 1) * k.v);
        painter.drawPath(arc);
    }
}

void SelectionPainter::paintSizeLabel(QPainter& painter, const SizeLabel& label,
                                      const QRegion& region) {
    if (!clipTo(painter, region, label.box))
        return;
    painter.setPen(QPen(withAlpha(Qt::white, 0.5), 1.0));
    painter.setBrush(withAlpha(Qt::white, 0.3));
    painter.drawRoundedRect(label.box, 6, 6);

    // Text is drawn upright: back to widget coordinates for it.
    if (labelText_.text() != label.text) {
        // The layout is kept between paints and prepared again only for new text. It is prepared
        // for the identity transform because the text is drawn after resetTransform().
        labelText_.setText(label.text);
        labelText_.setTextFormat(Qt::PlainText);
        labelText_.prepare(QTransform(), labelFont_);
    }
    painter.resetTransform();
    painter.setFont(labelFont_);
    painter.setPen(Qt::white);
    painter.drawStaticText(geom::rectToWidget(label.textRect, viewSize_.height()).topLeft(),
                           labelText_);
    // The annotation clip set next in paint() relies on the flip being back.
    painter.setTransform(flip());
}

// --- Damage ------------------------------------------------------------------------------

std::optional<selection::Footprint> SelectionPainter::footprint() const {
    if (!selection_ || !hasArea(*selection_))
        return std::nullopt;
    selection::Footprint f;
    f.selection = geom::rectToWidget(*selection_, viewSize_.height());
    if (const auto label = sizeLabel()) {
        f.labelBox = geom::rectToWidget(label->box, viewSize_.height());
        // The text is part of the footprint so that a changed size can count as damage even if the
        // box stays the same.
        f.labelText = label->text;
    }
    return f;
}

// Call this after the state has changed: it compares the last footprint with the current one and
// then remembers the current one. Each change is reported once, so a caller that drops the region
// leaves stale pixels behind.
QRegion SelectionPainter::takeDamage() {
    const auto now = footprint();
    QRegion damage = selection::damage(painted_, now);
    painted_ = now;
    return damage;
}

} // namespace karvo
