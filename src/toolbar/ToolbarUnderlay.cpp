// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/ToolbarUnderlay.h"

#include <QPaintEvent>
#include <QPainter>

namespace karvo::toolbar {

// Paints the bar's shadow and tooltip in a widget larger than the bar, and converts between the
// layer's, this widget's and the bar's coordinates. setBar() places the widget; setMaterial()
// subtracts that position, so it has to follow setBar() and be called again after a move.
// setTooltip() stores its values and asks for a repaint, and paintEvent() draws from what is
// stored.
ToolbarUnderlay::ToolbarUnderlay(QWidget* layer) : QWidget(layer) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QRectF ToolbarUnderlay::frameFor(const QRectF& bar) {
    return bar.adjusted(-sideMargin, -topMargin, sideMargin, bottomMargin);
}

void ToolbarUnderlay::setBar(const QRectF& barInLayer) {
    const QRectF frame = frameFor(barInLayer);
    setGeometry(frame.toRect());
    // The widget sits on whole points while the bar keeps its fraction: a bar at x 100.4 gives a
    // frame at 84.4, a widget at 84 and bar_ at 16.4.
    bar_ = barInLayer.translated(-QPointF(pos()));
    update();
}

void ToolbarUnderlay::setMaterial(const Material& material) {
    material_ = material;
    material_.area.translate(-QPointF(pos()));
    update();
}

QRectF ToolbarUnderlay::tooltipRectHere() const {
    if (text_.isEmpty() || opacity_ <= 0)
        return {};
    const QSizeF size = tooltipSize(text_);
    const QPointF c = bar_.topLeft() + center_;
    return QRectF(c - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF ToolbarUnderlay::tooltipRect() const {
    return tooltipRectHere().translated(QPointF(pos()));
}

void ToolbarUnderlay::setTooltip(const QString& text, const QPointF& centerInBar, double opacity) {
    // Taken before the members change, or the old capsule would stay on screen.
    const QRectF before = tooltipRectHere();
    text_ = text;
    center_ = centerInBar;
    opacity_ = opacity;
    const QRectF after = tooltipRectHere();
    QRegion dirty;
    if (!before.isEmpty())
        dirty += before.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!after.isEmpty())
        dirty += after.toAlignedRect().adjusted(-1, -1, 1, 1);
    if (!dirty.isEmpty())
        update(dirty);
}

void ToolbarUnderlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    // 16, not bottomMargin: a repaint of the tooltip further down need not redraw the shadow.
    if (exposed.intersects(bar_.adjusted(-sideMargin, -topMargin, sideMargin, 16).toAlignedRect()))
        paintBarShadow(painter, bar_);
    if (!text_.isEmpty() && opacity_ > 0)
        paintTooltip(painter, text_, bar_.topLeft() + center_, opacity_, material_, scheme_);
}

} // namespace karvo::toolbar
