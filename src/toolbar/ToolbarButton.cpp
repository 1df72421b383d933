// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/ToolbarButton.h"

namespace karvo::toolbar {

// Turns presses, hover and activation into values that look() gathers for the bar's painting.
// Every change ends in lookChanged(), which tells the bar to repaint, since this widget's own
// paintEvent() draws nothing.
ToolbarButton::ToolbarButton(Item item, Scheduler& scheduler, QWidget* parent)
    : QAbstractButton(parent), item_(item), active_(scheduler, this), hover_(scheduler, this) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    const ItemInfo& i = info(item);
    setAccessibleName(tr(i.name));
    setAccessibleDescription(tr(i.description));
    // The pressed look is read live from isDown(), so both edges of a press must be reported for
    // the bar to repaint.
    connect(this, &QAbstractButton::pressed, this, &ToolbarButton::lookChanged);
    connect(this, &QAbstractButton::released, this, &ToolbarButton::lookChanged);
}

void ToolbarButton::setActive(bool active, bool animated) {
    // Returning on an unchanged state keeps a repeated host update from restarting a running
    // animation.
    if (!isTool(item_) || active == isActive_)
        return;
    isActive_ = active;
    if (animated)
        active_.animateTo(active ? 1 : 0, motion::activeTiming, [this] { lookChanged(); });
    else
        active_.jumpTo(active ? 1 : 0);
    // Needed above all after jumpTo(), which is given no callback to report the new value.
    lookChanged();
}

ButtonLook ToolbarButton::look(const QColor& dotColor) const {
    ButtonLook look;
    look.item = item_;
    look.active = active_.value();
    look.hover = hover_.value();
    look.isPressed = isDown();
    look.color = dotColor;
    return look;
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    // The bar paints the look: it reaches beyond this frame.
}

void ToolbarButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void ToolbarButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ToolbarButton::setHovered(bool hovered) {
    // onHoverChanged therefore fires once per real change, and isHovered_ is already updated when
    // it runs.
    if (hovered == isHovered_)
        return;
    isHovered_ = hovered;
    hover_.animateTo(hovered ? 1 : 0, motion::hoverTiming, [this] { lookChanged(); });
    lookChanged();
    if (onHoverChanged)
        onHoverChanged(hovered);
}

void ToolbarButton::lookChanged() {
    if (onLookChanged)
        onLookChanged();
}

} // namespace karvo::toolbar
