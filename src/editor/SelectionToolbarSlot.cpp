/*
 * Sends each tool flag's setter through one function that stores the flag, counts the update and
 * schedules a repaint of an empty rounded bar.
 */
#include "editor/SelectionToolbarSlot.h"

#include "editor/AnnotationColors.h"

#include <QPainter>

namespace karvo {

SelectionToolbarSlot::SelectionToolbarSlot(QWidget* parent)
    : QWidget(parent), selectedColor(systemColor::red) {
    setAttribute(Qt::WA_NoSystemBackground);
}

// The flags are independent: turning one on leaves the others set, and assigning the value already
// held still counts as an update.
void SelectionToolbarSlot::assign(bool& flag, bool on) {
    flag = on;
    updateContent();
}

void SelectionToolbarSlot::updateContent() {
    ++contentUpdates_;
    update();
}

void SelectionToolbarSlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = bar.height() / 2;
    painter.setPen(QPen(QColor(255, 255, 255, 102), 0.5));
    painter.setBrush(QColor(40, 40, 40, 204));
    painter.drawRoundedRect(bar, radius, radius);
}

} // namespace karvo
