/*
 * Paints an empty rounded bar and counts each tool assignment, which also schedules a repaint.
 */
#include "editor/SelectionToolbar.h"

#include "editor/AnnotationColors.h"

#include <QPainter>

namespace karvo {

SelectionToolbar::SelectionToolbar(QWidget* parent)
    : QWidget(parent), selectedColor(systemColor::red) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void SelectionToolbar::setActiveTool(AnnotationTool tool) {
    activeTool_ = tool;
    ++contentUpdates_;
    update();
}

void SelectionToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the antialiased outline inside the widget: 200 by 40 points gives a bar of
    // 199 by 39 with radius 19.5.
    const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = bar.height() / 2;
    painter.setPen(QPen(QColor(255, 255, 255, 102), 0.5));
    painter.setBrush(QColor(40, 40, 40, 204));
    painter.drawRoundedRect(bar, radius, radius);
}

} // namespace karvo
