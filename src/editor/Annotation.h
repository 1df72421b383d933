// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVarLengthArray>

#include <numbers>
#include <optional>
#include <variant>
#include <vector>

class QPainter;

// Annotations are plain values in view points (origin lower left, y up). Every draw() expects
// a painter already set up in that space: the editor paints through one flipped transform,
// the exporter through a flipped and scaled one.
namespace karvo {

enum class AnnotationTool : int { none = 0, arrow = 1, rectangle = 2, line = 3, text = 4 };

enum class AnnotationHandle : int {
    start = 0,
    end = 1,
    topLeft = 2,
    topRight = 3,
    bottomLeft = 4,
    bottomRight = 5,
};

struct HandlePoint {
    AnnotationHandle handle;
    QPointF point;
};
// In grabbing order; a rectangle has the most, four.
using HandlePoints = QVarLengthArray<HandlePoint, 4>;

// A press this close to a handle point (inclusive) grabs the handle.
inline constexpr double handleGrabRadius = 12.0;

// Distance from p to the segment a-b; a degenerate segment is the point a.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b);

// New points after dragging `handle` to q. Corner handles keep the opposite corner and rewrite
// both points as a diagonal pair of the box; start/end move only their own point.
void reshapePoints(QPointF& startPoint, QPointF& endPoint, AnnotationHandle handle,
                   const QPointF& q);

// The fields every kind shares, in this order.
struct AnnotationBase {
    QUuid id = QUuid::createUuid();
    QPointF startPoint;
    QPointF endPoint;
    QColor color;
    bool isSelected = false;

    void moveBy(double dx, double dy);

    friend bool operator==(const AnnotationBase&, const AnnotationBase&) = default;
};

struct ArrowAnnotation final : AnnotationBase {
    double lineWidth = 3.0;
    double arrowHeadLength = 15.0;
    double arrowHeadAngle = std::numbers::pi / 6.0;

    ArrowAnnotation() = default;
    ArrowAnnotation(const QPointF& start, const QPointF& end, const QColor& c);

    void draw(QPainter& painter) const;
    bool hitTest(const QPointF& p, double tolerance) const;
    HandlePoints handles() const;
    QRectF bounds() const;

    friend bool operator==(const ArrowAnnotation&, const ArrowAnnotation&) = default;
};

struct LineAnnotation final : AnnotationBase {
    double lineWidth = 3.0;

    LineAnnotation() = default;
    LineAnnotation(const QPointF& start, const QPointF& end, const QColor& c);

    void draw(QPainter& painter) const;
    bool hitTest(const QPointF& p, double tolerance) const;
    HandlePoints handles() const;
    QRectF bounds() const;

    friend bool operator==(const LineAnnotation&, const LineAnnotation&) = default;
};

// The box spanned by the two points as opposite corners, in any order.
struct RectangleAnnotation final : AnnotationBase {
    double lineWidth = 3.0;

    RectangleAnnotation() = default;
    RectangleAnnotation(const QPointF& start, const QPointF& end, const QColor& c);

    QRectF box() const; // standardized
    void draw(QPainter& painter) const;
    bool hitTest(const QPointF& p, double tolerance) const;
    HandlePoints handles() const;
    QRectF bounds() const;

    friend bool operator==(const RectangleAnnotation&, const RectangleAnnotation&) = default;
};

// startPoint is the top-left corner of the text block, which hangs down from it; endPoint only
// travels along with it. The text wraps at wrapWidth, as in the box it is typed in.
struct TextAnnotation final : AnnotationBase {
    static constexpr double wrapWidth = 200.0;

    QString text;
    double fontSize = 16.0;

    TextAnnotation() = default;
    TextAnnotation(const QPointF& topLeft, const QColor& c, const QString& t);

    QSizeF blockSize() const;
    // The lines as drawn, top down: the paragraphs, each wrapped at wrapWidth.
    QStringList lines() const;
    QRectF block() const; // y up: (x, y - h, w, h)
    void draw(QPainter& painter) const;
    bool hitTest(const QPointF& p, double tolerance) const;
    HandlePoints handles() const { return {}; }
    QRectF bounds() const;

    friend bool operator==(const TextAnnotation&, const TextAnnotation&) = default;
};

// The font of text annotations and of the box they are typed in.
QFont annotationFont(double fontSize);

// One annotation of any kind, held by value. Copying copies; nothing is shared.
class Annotation {
public:
    using Kind = std::variant<ArrowAnnotation, LineAnnotation, RectangleAnnotation, TextAnnotation>;

    // Implicit, so a list of annotations takes any kind directly.
    Annotation(ArrowAnnotation a) : kind_(a) {}
    Annotation(LineAnnotation a) : kind_(a) {}
    Annotation(RectangleAnnotation a) : kind_(a) {}
    Annotation(TextAnnotation a) : kind_(std::move(a)) {}

    // A new arrow, line or rectangle with both points at p; nothing for the other tools.
    static std::optional<Annotation> create(AnnotationTool tool, const QPointF& p,
                                            const QColor& color);

    const QUuid& id() const { return base().id; }
    QPointF startPoint() const { return base().startPoint; }
    void setStartPoint(const QPointF& p) { base().startPoint = p; }
    QPointF endPoint() const { return base().endPoint; }
    void setEndPoint(const QPointF& p) { base().endPoint = p; }
    QColor color() const { return base().color; }
    void setColor(const QColor& c) { base().color = c; }
    bool isSelected() const { return base().isSelected; }
    void setSelected(bool selected) { base().isSelected = selected; }

    void draw(QPainter& painter) const;
    bool hitTest(const QPointF& p, double tolerance) const;
    void moveBy(double dx, double dy) { base().moveBy(dx, dy); }

    HandlePoints handles() const;
    // The first handle, in the kind's order, within handleGrabRadius of p.
    std::optional<AnnotationHandle> grabHandle(const QPointF& p) const;
    // Moves `handle` to q (reshapePoints); text has no handles and stays as it is.
    void reshape(AnnotationHandle handle, const QPointF& q);

    // Everything draw() may paint, decoration included when selected; empty when it paints
    // nothing.
    QRectF bounds() const;
    // A few rectangles inside bounds() that together still cover everything draw() may
    // paint: along a line or an arrow, whose bounds are mostly empty when it runs diagonally,
    // several boxes strung along the stroke; bounds() alone for the other kinds. Empty when
    // it paints nothing.
    std::vector<QRectF> coverRects() const;

    const Kind& kind() const { return kind_; }
    template <typename T> const T* as() const { return std::get_if<T>(&kind_); }
    template <typename T> T* as() { return std::get_if<T>(&kind_); }

    friend bool operator==(const Annotation&, const Annotation&) = default;

private:
    const AnnotationBase& base() const;
    AnnotationBase& base();

    Kind kind_;
};

} // namespace karvo
