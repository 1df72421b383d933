// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/ColorPalette.h"

#include "core/SystemColors.h"
#include "toolbar/Backdrop.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace karvo::toolbar {
namespace {

// Draws a floating colour picker inside a layer, with a companion widget that covers the layer and
// swallows its mouse input. The swatch buttons take clicks but draw nothing; one paint pass draws
// shadow, glass, outline and swatches from the same centre function that positions the buttons, so
// picture and click area agree. Placement settles the side, the arrow's offset and the frosted
// material that painting reads, so it has to run before the popover is shown. Clicks and outside
// presses leave through optional callbacks.
const char* const colorNames[] = {
    QT_TRANSLATE_NOOP("karvo::toolbar::ColorPalettePopover", "Red"),
    QT_TRANSLATE_NOOP("karvo::toolbar::ColorPalettePopover", "Orange"),
    QT_TRANSLATE_NOOP("karvo::toolbar::ColorPalettePopover", "Yellow"),
    QT_TRANSLATE_NOOP("karvo::toolbar::ColorPalettePopover", "Green"),
    QT_TRANSLATE_NOOP("karvo::toolbar::ColorPalettePopover", "Blue"),
    QT_TRANSLATE_NOOP("karvo::toolbar::ColorPalettePopover", "Purple"),
    QT_TRANSLATE_NOOP("karvo::toolbar::ColorPalettePopover", "White"),
    QT_TRANSLATE_NOOP("karvo::toolbar::ColorPalettePopover", "Black")};

// A swatch takes the clicks; the popover paints it.
class SwatchButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Has to exist, as QAbstractButton leaves it pure virtual.
    void paintEvent(QPaintEvent*) override {}
};

// Row by row from the body's top-left corner. Swatch 5 is column 1, row 1: x = 12 + 36 + 14 = 62,
// y = 12 + 32 + 12 = 56.
QPointF swatchCenter(std::size_t i) {
    const std::size_t wholeRows = i / 4;
    const double column = static_cast<double>(i % 4), row = static_cast<double>(wholeRows);
    using P = ColorPalettePopover;
    return {P::padding + column * (P::columnWidth + P::columnSpacing) + P::columnWidth / 2,
            P::padding + row * (P::swatchDiameter + P::rowSpacing) + P::swatchDiameter / 2};
}

} // namespace

const std::array<QColor, 8>& paletteColors() {
    static const std::array<QColor, 8> colors{
        systemColor::red,  systemColor::orange, systemColor::yellow, systemColor::green,
        systemColor::blue, systemColor::purple, systemColor::white,  systemColor::black};
    return colors;
}

void paintSwatch(QPainter& painter, const QPointF& center, const QColor& color, bool isSelected) {
    const double r = ColorPalettePopover::swatchDiameter / 2;
    const QRectF circle(center - QPointF(r, r), QSizeF(2 * r, 2 * r));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    if (isSelected) {
        painter.setPen(QPen(Qt::white, 2.5));
        painter.drawEllipse(circle);
    }
    QColor ring(Qt::black);
    ring.setAlphaF(0.3f);
    // Drawn last, so the dark ring stays visible on top of the wider white one; both straddle the
    // circle's edge.
    painter.setPen(QPen(ring, 1));
    painter.drawEllipse(circle);
}

ColorPalettePopover::ColorPalettePopover(Scheduler& scheduler, QWidget* layer)
    : QWidget(layer), opacity_(scheduler, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(tr("Colours"));
    const auto& colors = paletteColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto* swatch = new SwatchButton(this);
        swatch->setFocusPolicy(Qt::NoFocus);
        swatch->setAttribute(Qt::WA_NoSystemBackground);
        // Names and colours are paired by index alone, so colorNames and paletteColors must keep
        // the same order.
        swatch->setAccessibleName(tr(colorNames[i]));
        const QColor color = colors[i];
        // Only reports the colour; the selection ring moves when setSelectedColor is called.
        connect(swatch, &QAbstractButton::clicked, this, [this, color] {
            if (onPick)
                onPick(color);
        });
        swatches_[i] = swatch;
    }
    // Room for the arrow is reserved once whichever side it ends up on, so the size never depends
    // on placement: 160 + 16 wide, 80 + 10 + 16 high.
    resize((QSizeF(bodySize.width(), bodySize.height() + arrowHeight) +
            QSizeF(2 * shadowMargin, 2 * shadowMargin))
               .toSize());
}

void ColorPalettePopover::setSelectedColor(const QColor& color) {
    selectedColor_ = color;
    update();
}

QPointF ColorPalettePopover::bodyOrigin() const {
    // Depends on opensBelow_: with the arrow on top the body starts lower by the arrow's height.
    return {shadowMargin, shadowMargin + (opensBelow_ ? arrowHeight : 0)};
}

QRectF ColorPalettePopover::bodyRect() const {
    return QRectF(QPointF(pos()) + bodyOrigin(), bodySize);
}

QPointF ColorPalettePopover::arrowTip() const {
    const QRectF body = bodyRect();
    return {body.left() + arrowX_,
            opensBelow_ ? body.top() - arrowHeight : body.bottom() + arrowHeight};
}

void ColorPalettePopover::place(const QRectF& anchor) {
    const QWidget* layer = parentWidget();
    const QSizeF bounds = layer ? QSizeF(layer->size()) : QSizeF(1e6, 1e6);
    const double margin = 8;
    const double height = bodySize.height() + arrowHeight;
    // Below wins when it fits, and also when neither side does. With an anchor bottom at 500 and a
    // layer 600 high, 500 + 90 + 8 = 598 still fits.
    opensBelow_ =
        anchor.bottom() + height + margin <= bounds.height() || anchor.top() - height - margin < 0;
    const double bodyTop = opensBelow_ ? anchor.bottom() + arrowHeight
                                       : anchor.top() - arrowHeight - bodySize.height();
    double bodyLeft = anchor.center().x() - bodySize.width() / 2;
    // The left margin is applied last, so it wins in a layer narrower than 176, where both margins
    // cannot be kept. std::clamp would not do here, as its bounds would cross.
    bodyLeft = std::max(std::min(bodyLeft, bounds.width() - bodySize.width() - margin), margin);
    // The arrow stays on the button even where the body had to move aside.
    arrowX_ = std::clamp(anchor.center().x() - bodyLeft, cornerRadius + arrowWidth / 2,
                         bodySize.width() - cornerRadius - arrowWidth / 2);
    // bodyOrigin() already reflects the side chosen above, so opensBelow_ must be set before this.
    const QPointF origin = QPointF(bodyLeft, bodyTop) - bodyOrigin();
    move(origin.toPoint());
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        const QPointF c = bodyOrigin() + swatchCenter(i);
        const double r = swatchDiameter / 2;
        swatches_[i]->setGeometry(QRectF(c - QPointF(r, r), QSizeF(2 * r, 2 * r)).toRect());
    }
    // Needs the final position, and takes the tint from the scheme set by now. The area is then
    // shifted to this widget's own coordinates, in which paintEvent works.
    material_ = frostedMaterial(parentWidget(), QRectF(pos(), size()), scheme_.isDark);
    material_.area.moveTopLeft(QPointF(0, 0));
}

QPainterPath ColorPalettePopover::bodyPath() const {
    const QRectF body(bodyOrigin(), bodySize);
    QPainterPath path;
    path.addRoundedRect(body, cornerRadius, cornerRadius);
    QPainterPath arrow;
    const double x = body.left() + arrowX_, w = arrowWidth / 2;
    if (opensBelow_) {
        // The arrow's base reaches 1 into the body, so that the union is a single outline without
        // a seam between them.
        arrow.moveTo(x - w, body.top() + 1);
        arrow.lineTo(x, body.top() - arrowHeight);
        arrow.lineTo(x + w, body.top() + 1);
    } else {
        arrow.moveTo(x - w, body.bottom() - 1);
        arrow.lineTo(x, body.bottom() + arrowHeight);
        arrow.lineTo(x + w, body.bottom() - 1);
    }
    arrow.closeSubpath();
    return path.united(arrow);
}

void ColorPalettePopover::fadeIn() {
    // Undoes what fadeOut set, so a reopened palette takes clicks again.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    show();
    raise();
    opacity_.animateTo(1, motion::paletteTiming, [this] { update(); });
}

void ColorPalettePopover::fadeOut() {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    opacity_.animateTo(0, motion::paletteTiming, [this] {
        update();
        // Hides only once the tween rests at zero; until then each step just repaints.
        if (!opacity_.isRunning() && opacity_.value() <= 0)
            hide();
    });
}

void ColorPalettePopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(opacity_.value(), 0.0, 1.0));
    const QPainterPath body = bodyPath();
    // A soft shadow, then the glass, then the outline.
    for (int i = 4; i >= 1; --i) {
        // Strokes of width 12, 9, 6 and 3 reach 6 to 1.5 beyond the shape. Their faint fills add
        // up, so the shadow is darkest near the body and fades outwards.
        QPainterPathStroker grow;
        grow.setWidth(i * 3.0);
        grow.setJoinStyle(Qt::RoundJoin);
        painter.fillPath(grow.createStroke(body.translated(0, 3)).united(body.translated(0, 3)),
                         QColor(0, 0, 0, 8));
    }
    fillWithMaterial(painter, body, material_, scheme_, 1.0);
    QColor outline(Qt::white);
    outline.setAlphaF(0.4f);
    painter.setPen(QPen(outline, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(body);
    const auto& colors = paletteColors();
    // Colours are compared as 8-bit RGBA, so one held in another QColor form still marks its
    // swatch.
    for (std::size_t i = 0; i < colors.size(); ++i)
        paintSwatch(painter, bodyOrigin() + swatchCenter(i), colors[i],
                    colors[i].rgba() == selectedColor_.rgba());
}

void ColorPalettePopover::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // The path includes the arrow, so a press on it does not count as outside.
    if (!bodyPath().contains(event->position()) && onPressOutside)
        onPressOutside();
}

void ColorPalettePopover::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void ColorPalettePopover::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

PaletteDismissArea::PaletteDismissArea(QWidget* layer) : QWidget(layer) {
    setAttribute(Qt::WA_NoSystemBackground);
    // With tracking on, moves without a pressed button arrive here too and are accepted, instead
    // of passing to the layer.
    setMouseTracking(true);
    if (layer)
        setGeometry(layer->rect());
}

void PaletteDismissArea::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (onDismiss)
        onDismiss();
}

void PaletteDismissArea::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void PaletteDismissArea::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void PaletteDismissArea::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

// Accepted so that scrolling does not propagate to the parent widget while this area lies over it.
void PaletteDismissArea::wheelEvent(QWheelEvent* event) {
    event->accept();
}

} // namespace karvo::toolbar
