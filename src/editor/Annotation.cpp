// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Annotation.h"

#include "core/Geometry.h"
#include "editor/AnnotationColors.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace karvo {

namespace {

// Half the side of a decoration square.
constexpr double decorationHalfSide = 4.0;
// Antialiasing may touch the pixel next to an edge.
constexpr double antialiasMargin = 1.0;

// The points may come in any order: QRectF(a, b) has a negative width or height when b lies left
// of or below a, and standardizing turns that round. (10, 20) and (4, 5) give x 4, y 5, width 6,
// height 15.
QRectF boxOf(const QPointF& a, const QPointF& b) {
    return geom::standardized(QRectF(a, b));
}

// The corners of a y-up box, named as the user sees them.
struct Corners {
    QPointF bottomLeft, bottomRight, topLeft, topRight;
};

// With y up, the smaller y is the bottom edge. The braces fill Corners by position, so reordering
// its members would swap corners without a compile error.
Corners cornersOf(const QRectF& r) {
    const double x0 = geom::minX(r), x1 = geom::maxX(r), y0 = geom::minY(r), y1 = geom::maxY(r);
    return {QPointF(x0, y0), QPointF(x1, y0), QPointF(x0, y1), QPointF(x1, y1)};
}

// Each side moves out by the full amount, so a flat 10 by 0 box grown by 2.5 becomes 15 by 5 and
// is no longer empty.
QRectF grown(const QRectF& r, double by) {
    return r.adjusted(-by, -by, by, by);
}

// The list must hold at least one point, since the first one seeds the limits. Uniting zero-size
// rectangles would not do instead: QRectF's union skips null ones. The result may itself have
// width or height 0, so callers grow it.
QRectF pointsBounds(std::initializer_list<QPointF> points) {
    const QPointF first = *points.begin();
    double x0 = first.x(), x1 = first.x(), y0 = first.y(), y1 = first.y();
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Blue squares with a white outline, centred on each point, in the given order.
void drawDecoration(QPainter& painter, std::initializer_list<QPointF> points) {
    painter.setPen(QPen(systemColor::white, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // A brush left by the caller would make drawRect cover the blue fill; after
    // drawRoundCappedLine the brush holds the annotation's own colour.
    painter.setBrush(Qt::NoBrush);
    for (const QPointF& p : points) {
        const QRectF square(p.x() - decorationHalfSide, p.y() - decorationHalfSide,
                            2 * decorationHalfSide, 2 * decorationHalfSide);
        // The fill goes first so that the inner half of the outline is not painted over. The outer
        // half reaches 4.5 from the point.
        painter.fillRect(square, systemColor::blue);
        painter.drawRect(square);
    }
}

QRectF decorationBounds(std::initializer_list<QPointF> points) {
    return grown(pointsBounds(points), decorationHalfSide + 0.5 + antialiasMargin);
}

// Round caps and joins keep the stroke within half its width of the path, which is the margin
// bounds() allows for it.
QPen strokePen(const QColor& color, double width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An antialiased round-capped stroke goes through Qt's general outline rasterizer, which
// takes some 20 ms for a diagonal across a scale-2 screen. A flat-capped line takes the raster
// engine's line fast path; the round caps are drawn as dots.
void drawRoundCappedLine(QPainter& painter, const QLineF& line, const QColor& color, double width) {
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(line);
    // Without a pen the dots have exactly the radius width / 2 and do not grow by an outline. This
    // pen and the brush set next are still in place on return, and ArrowAnnotation::draw fills its
    // head with them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double r = width / 2;
    painter.drawEllipse(line.p1(), r, r);
    painter.drawEllipse(line.p2(), r, r);
}

// The two corners and the arrow's endPoint form the head triangle. Drawing, bounds and cover
// rectangles all take their geometry from here, so they cannot drift apart.
struct ArrowShape {
    QPointF shaftEnd;
    QPointF corner1;
    QPointF corner2;
};

// The shaft stops halfway into the head so its round cap hides under the head; on an arrow
// shorter than half the head it runs backwards past the start.
ArrowShape arrowShape(const ArrowAnnotation& a) {
    const QPointF& s = a.startPoint;
    const QPointF& e = a.endPoint;
    // The head corners lie one head length back from the tip, turned by the head angle to either
    // side of the shaft. For an arrow from (0, 0) to (100, 0) with length 15 and 30 degrees, the
    // shaft ends at (92.5, 0) and the corners are about (87, 7.5) and (87, -7.5).
    const double theta = std::atan2(e.y() - s.y(), e.x() - s.x());
    const double len = a.arrowHeadLength;
    const double angle = a.arrowHeadAngle;
    return {
        QPointF(e.x() - std::cos(theta) * len * 0.5, e.y() - std::sin(theta) * len * 0.5),
        QPointF(e.x() - len * std::cos(theta - angle), e.y() - len * std::sin(theta - angle)),
        QPointF(e.x() - len * std::cos(theta + angle), e.y() - len * std::sin(theta + angle)),
    };
}

} // namespace

// Projects p onto the line through a and b and clamps the position t to the segment. With a (0, 0)
// and b (10, 0), p (5, 3) gives t 0.5 and distance 3, while p (14, 3) gives t 1.4, clamped to 1,
// and distance 5 to the end b.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF d = b - a;
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    // Coinciding ends would make the division below 0 / 0.
    if (lengthSquared == 0)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    double t = ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / lengthSquared;
    t = std::max(0.0, std::min(t, 1.0));
    const QPointF nearest = a + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

void reshapePoints(QPointF& startPoint, QPointF& endPoint, AnnotationHandle handle,
                   const QPointF& q) {
    // The limits are read before the switch because the cases overwrite the points they come from.
    const QRectF box = boxOf(startPoint, endPoint);
    const double minX = geom::minX(box), maxX = geom::maxX(box);
    const double minY = geom::minY(box), maxY = geom::maxY(box);
    switch (handle) {
    case AnnotationHandle::start:
        startPoint = q;
        break;
    case AnnotationHandle::end:
        endPoint = q;
        break;
    // The bottom-right corner (maxX, minY) stays, and the dragged corner supplies the left and top
    // edges. A box from (10, 10) to (50, 40) with topLeft taken to (0, 60) gets the points (0, 10)
    // and (50, 60).
    case AnnotationHandle::topLeft:
        startPoint = QPointF(q.x(), minY);
        endPoint = QPointF(maxX, q.y());
        break;
    case AnnotationHandle::topRight:
        startPoint = QPointF(minX, minY);
        endPoint = q;
        break;
    case AnnotationHandle::bottomLeft:
        startPoint = q;
        endPoint = QPointF(maxX, maxY);
        break;
    // The top-left corner is kept as the start, so startPoint need not be the lower-left corner;
    // code that wants the box has to standardize the points first.
    case AnnotationHandle::bottomRight:
        startPoint = QPointF(minX, maxY);
        endPoint = q;
        break;
    }
}

void AnnotationBase::moveBy(double dx, double dy) {
    startPoint += QPointF(dx, dy);
    endPoint += QPointF(dx, dy);
}

// ---- Arrow

ArrowAnnotation::ArrowAnnotation(const QPointF& start, const QPointF& end, const QColor& c) {
    // Set in the body because a constructor cannot initialize its base's members in its own
    // initializer list. The id and isSelected keep the defaults from AnnotationBase.
    startPoint = start;
    endPoint = end;
    color = c;
}

void ArrowAnnotation::draw(QPainter& painter) const {
    // Without a length there is no direction for the head. bounds() is empty in the same case, and
    // the two checks have to agree.
    if (geom::samePoint(startPoint, endPoint))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const ArrowShape shape = arrowShape(*this);
    drawRoundCappedLine(painter, QLineF(startPoint, shape.shaftEnd), color, lineWidth);
    const QPointF head[3] = {endPoint, shape.corner1, shape.corner2};
    // Filled with the brush, and without an outline, that drawRoundCappedLine left set; another
    // drawing call in between could change the head's colour or size.
    painter.drawPolygon(head, 3, Qt::WindingFill);
    if (isSelected)
        drawDecoration(painter, {startPoint, endPoint});
    painter.restore();
}

// Measures to the whole line from start to tip. The head's width is not considered: with the
// default shape its corners lie 15 * sin(30 degrees) = 7.5 off that line, so a press there hits
// only if the tolerance reaches that far.
bool ArrowAnnotation::hitTest(const QPointF& p, double tolerance) const {
    return segmentDistance(p, startPoint, endPoint) <= tolerance;
}

// On a short arrow both ends may be in grabbing range; the start comes first and wins.
HandlePoints ArrowAnnotation::handles() const {
    return {{AnnotationHandle::start, startPoint}, {AnnotationHandle::end, endPoint}};
}

QRectF ArrowAnnotation::bounds() const {
    if (geom::samePoint(startPoint, endPoint))
        return {};
    const ArrowShape shape = arrowShape(*this);
    // The shaft end counts too: on an arrow 5 long with a 15 long head it lies 7.5 behind the tip,
    // which is 2.5 before the start.
    QRectF r =
        grown(pointsBounds({startPoint, endPoint, shape.shaftEnd, shape.corner1, shape.corner2}),
              lineWidth / 2 + antialiasMargin);
    if (isSelected)
        r |= decorationBounds({startPoint, endPoint});
    return r;
}

// ---- Line

LineAnnotation::LineAnnotation(const QPointF& start, const QPointF& end, const QColor& c) {
    startPoint = start;
    endPoint = end;
    color = c;
}

void LineAnnotation::draw(QPainter& painter) const {
    if (geom::samePoint(startPoint, endPoint))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawRoundCappedLine(painter, QLineF(startPoint, endPoint), color, lineWidth);
    if (isSelected)
        drawDecoration(painter, {startPoint, endPoint});
    painter.restore();
}

bool LineAnnotation::hitTest(const QPointF& p, double tolerance) const {
    return segmentDistance(p, startPoint, endPoint) <= tolerance;
}

HandlePoints LineAnnotation::handles() const {
    return {{AnnotationHandle::start, startPoint}, {AnnotationHandle::end, endPoint}};
}

QRectF LineAnnotation::bounds() const {
    if (geom::samePoint(startPoint, endPoint))
        return {};
    // The margin also gives a horizontal or vertical line, whose point box is flat, a real area:
    // 2.5 on each side at the default width, so 5 across.
    QRectF r = grown(pointsBounds({startPoint, endPoint}), lineWidth / 2 + antialiasMargin);
    if (isSelected)
        r |= decorationBounds({startPoint, endPoint});
    return r;
}

// ---- Rectangle

RectangleAnnotation::RectangleAnnotation(const QPointF& start, const QPointF& end,
                                         const QColor& c) {
    startPoint = start;
    endPoint = end;
    color = c;
}

QRectF RectangleAnnotation::box() const {
    return boxOf(startPoint, endPoint);
}

void RectangleAnnotation::draw(QPainter& painter) const {
    if (geom::samePoint(startPoint, endPoint))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(color, lineWidth));
    painter.setBrush(Qt::NoBrush);
    // An explicit closed outline: a rectangle of width or height 0 still strokes as a line.
    const Corners c = cornersOf(box());
    // The corners go round the box here. The order used for decorations and handles would make the
    // outline cross itself.
    const QPointF outline[4] = {c.bottomLeft, c.bottomRight, c.topRight, c.topLeft};
    painter.drawPolygon(outline, 4);
    if (isSelected)
        drawDecoration(painter, {c.bottomLeft, c.bottomRight, c.topLeft, c.topRight});
    painter.restore();
}

bool RectangleAnnotation::hitTest(const QPointF& p, double tolerance) const {
    // The four sides only; the inside is no hit.
    const Corners c = cornersOf(box());
    return segmentDistance(p, c.bottomLeft, c.bottomRight) <= tolerance ||
           segmentDistance(p, c.bottomRight, c.topRight) <= tolerance ||
           segmentDistance(p, c.topRight, c.topLeft) <= tolerance ||
           segmentDistance(p, c.topLeft, c.bottomLeft) <= tolerance;
}

HandlePoints RectangleAnnotation::handles() const {
    const Corners c = cornersOf(box());
    // The order decides which handle wins in a small box. In a 10 by 10 box a press right on the
    // top-right corner is 14.1 from bottomLeft but only 10 from bottomRight, so bottomRight is
    // grabbed.
    return {{AnnotationHandle::bottomLeft, c.bottomLeft},
            {AnnotationHandle::bottomRight, c.bottomRight},
            {AnnotationHandle::topLeft, c.topLeft},
            {AnnotationHandle::topRight, c.topRight}};
}

QRectF RectangleAnnotation::bounds() const {
    if (geom::samePoint(startPoint, endPoint))
        return {};
    const QRectF b = box();
    // The stroke is centred on the box's edges, so only half its width lies outside.
    QRectF r = grown(b, lineWidth / 2 + antialiasMargin);
    if (isSelected)
        r |= grown(b, decorationHalfSide + 0.5 + antialiasMargin);
    return r;
}

// ---- Text

QFont annotationFont(double fontSize) {
    // The size is rounded to whole pixels and kept at 1 or more, since QFont takes only pixel
    // sizes above zero: 16.4 gives 16 and 0.2 gives 1.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Pixel size, because a view point is one device-independent pixel; a point size would
    // be scaled again by the device's logical DPI.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
    font.setWeight(QFont::Medium);
    return font;
}

TextAnnotation::TextAnnotation(const QPointF& topLeft, const QColor& c, const QString& t) {
    startPoint = topLeft;
    endPoint = topLeft;
    color = c;
    text = t;
}

namespace {

// Lays the text out as the text box shows it while it is typed: each paragraph wrapped at the
// box's width, between words or, for a longer word, anywhere, the lines stacked with their
// leading. Draws it with the painter's pen when one is given (y down, from the top left),
// collects the lines when asked, and returns the block's size.
QSizeF layOutText(const QString& text, const QFont& font, QPainter* painter = nullptr,
                  QStringList* lines = nullptr) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    double height = 0, width = 0;
    // Empty parts are kept, so "a", a blank line and "b" make three paragraphs and the blank one
    // still takes up a line.
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Has to come before height() is read, as it adds the leading to it.
            line.setLeadingIncluded(true);
            // Setting the width is what breaks the line; its height, natural width and text length
            // mean nothing before this.
            line.setLineWidth(TextAnnotation::wrapWidth);
            line.setPosition(QPointF(0, height));
            height += line.height();
            // The block is as wide as its widest line, so a short text is narrower than wrapWidth.
            width = std::max(width, line.naturalTextWidth());
            if (lines)
                lines->push_back(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, QPointF(0, 0));
    }
    return QSizeF(width, height);
}

} // namespace

// Laid out afresh on each call, with nothing cached, so a change to text or fontSize takes effect
// at once. Drawing goes through the same function, which keeps the size in step with what is
// painted.
QSizeF TextAnnotation::blockSize() const {
    return layOutText(text, annotationFont(fontSize));
}

QStringList TextAnnotation::lines() const {
    QStringList lines;
    layOutText(text, annotationFont(fontSize), nullptr, &lines);
    return lines;
}

// The block hangs down from startPoint, so with y up its origin is one height lower: a start of
// (100, 300) and a size of 80 by 40 cover y 260 to 300.
QRectF TextAnnotation::block() const {
    const QSizeF size = blockSize();
    return QRectF(startPoint.x(), startPoint.y() - size.height(), size.width(), size.height());
}

void TextAnnotation::draw(QPainter& painter) const {
    if (text.isEmpty())
        return;
    painter.save();
    // The inner save limits the flip to the glyphs; the decoration below is placed in view
    // coordinates and needs the caller's transform back.
    painter.save();
    // Glyphs need y down: unflip around the block's top-left corner.
    painter.translate(startPoint);
    // A layout y of 10 now lands at startPoint.y - 10, below the top edge.
    painter.scale(1, -1);
    painter.setPen(color);
    const QSizeF size = layOutText(text, annotationFont(fontSize), &painter);
    painter.restore();
    if (isSelected) {
        const Corners c = cornersOf(
            QRectF(startPoint.x(), startPoint.y() - size.height(), size.width(), size.height()));
        drawDecoration(painter, {c.bottomLeft, c.bottomRight, c.topLeft, c.topRight});
    }
    painter.restore();
}

bool TextAnnotation::hitTest(const QPointF& p, double tolerance) const {
    // An empty text still lays out as one line with a height, so without this check it could be
    // hit although nothing is drawn.
    if (text.isEmpty())
        return false;
    // Left and bottom edges count, right and top do not.
    return geom::contains(grown(block(), tolerance), p);
}

QRectF TextAnnotation::bounds() const {
    if (text.isEmpty())
        return {};
    const QRectF b = block();
    // Glyphs may overhang their advance a little.
    QRectF r = grown(b, 2.0 + antialiasMargin);
    if (isSelected)
        r |= grown(b, decorationHalfSide + 0.5 + antialiasMargin);
    return r;
}

// ---- Annotation

std::optional<Annotation> Annotation::create(AnnotationTool tool, const QPointF& p,
                                             const QColor& color) {
    switch (tool) {
    case AnnotationTool::arrow:
        // Both points coincide, so the new annotation paints nothing until its end point is moved.
        return Annotation(ArrowAnnotation(p, p, color));
    case AnnotationTool::line:
        return Annotation(LineAnnotation(p, p, color));
    case AnnotationTool::rectangle:
        return Annotation(RectangleAnnotation(p, p, color));
    case AnnotationTool::none:
    case AnnotationTool::text:
        break;
    }
    return std::nullopt;
}

const AnnotationBase& Annotation::base() const {
    // The return type is spelled out because each alternative must yield the same type. The
    // reference points into kind_ and lives no longer than this annotation.
    return std::visit([](const auto& k) -> const AnnotationBase& { return k; }, kind_);
}

AnnotationBase& Annotation::base() {
    return std::visit([](auto& k) -> AnnotationBase& { return k; }, kind_);
}

void Annotation::draw(QPainter& painter) const {
    // The kinds have no virtual functions, so a type added to the variant must offer draw,
    // hitTest, handles and bounds itself to compile.
    std::visit([&](const auto& k) { k.draw(painter); }, kind_);
}

bool Annotation::hitTest(const QPointF& p, double tolerance) const {
    return std::visit([&](const auto& k) { return k.hitTest(p, tolerance); }, kind_);
}

HandlePoints Annotation::handles() const {
    return std::visit([](const auto& k) { return k.handles(); }, kind_);
}

std::optional<AnnotationHandle> Annotation::grabHandle(const QPointF& p) const {
    for (const HandlePoint& h : handles()) {
        if (std::hypot(p.x() - h.point.x(), p.y() - h.point.y()) <= handleGrabRadius)
            return h.handle;
    }
    return std::nullopt;
}

void Annotation::reshape(AnnotationHandle handle, const QPointF& q) {
    // Text inherits both points, so without this check reshapePoints would move its anchor.
    if (as<TextAnnotation>())
        return;
    AnnotationBase& b = base();
    reshapePoints(b.startPoint, b.endPoint, handle, q);
}

QRectF Annotation::bounds() const {
    return std::visit([](const auto& k) { return k.bounds(); }, kind_);
}

std::vector<QRectF> Annotation::coverRects() const {
    const QRectF whole = bounds();
    if (whole.isEmpty())
        return {};
    const auto* arrow = as<ArrowAnnotation>();
    const auto* line = as<LineAnnotation>();
    if (!arrow && !line)
        return {whole};
    const AnnotationBase& b = base();
    const double width = arrow ? arrow->lineWidth : line->lineWidth;
    const double margin = width / 2 + antialiasMargin;
    std::vector<QRectF> rects;
    QPointF to = b.endPoint;
    if (arrow) {
        const ArrowShape shape = arrowShape(*arrow);
        // The shaft is covered only up to where it is drawn; the head gets a box of its own.
        to = shape.shaftEnd;
        rects.push_back(grown(pointsBounds({b.endPoint, shape.corner1, shape.corner2}), margin));
    }
    // Each piece of the stroke lies within `margin` of its stretch of the segment. Pieces of
    // about 100 points keep the boxes small without making the region a crowd of rectangles.
    const QPointF from = b.startPoint;
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    const double wanted = std::ceil(length / 100.0);
    // A length of 250 gives 3 pieces of about 83, and 5000 is held to 16 pieces of 312.5. The
    // limit is tested before the cast, so a huge length cannot overflow the int, and length 0
    // still gives one piece.
    const int pieces = wanted > 1 ? (wanted < 16 ? static_cast<int>(wanted) : 16) : 1;
    for (int i = 0; i < pieces; ++i) {
        // Neighbouring pieces share an end point, so there is no gap between their boxes. The cast
        // keeps the fraction from being an integer division.
        const QPointF a = from + (to - from) * (static_cast<double>(i) / pieces);
        const QPointF c = from + (to - from) * (static_cast<double>(i + 1) / pieces);
        rects.push_back(grown(boxOf(a, c), margin));
    }
    // The squares reach 5.5 from the end points, further than the stroke's margin at the default
    // width of 3, so they need boxes of their own.
    if (b.isSelected) {
        rects.push_back(decorationBounds({b.startPoint}));
        rects.push_back(decorationBounds({b.endPoint}));
    }
    return rects;
}

} // namespace karvo
