// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolbar/Motion.h"
#include "toolbar/ToolbarLook.h"

#include <QAbstractButton>

#include <functional>

namespace karvo::toolbar {

// One button of the bar: it takes the pointer's hover, presses and clicks and keeps the state
// its look is painted from; the bar paints the look, which is larger than the button's own
// 28 × 28 frame (the active capsule is 44 × 32). Never takes the keyboard focus: the keys
// stay with the editor.
class ToolbarButton final : public QAbstractButton {
    Q_OBJECT
public:
    ToolbarButton(Item item, Scheduler& scheduler, QWidget* parent);

    Item item() const { return item_; }
    // Only tool buttons show the active look; the change springs in or out unless `animated`
    // is false (the bar's first state).
    void setActive(bool active, bool animated = true);
    bool isActive() const { return isActive_; }
    bool isHovered() const { return isHovered_; }
    bool isAnimating() const { return active_.isRunning() || hover_.isRunning(); }
    ButtonLook look(const QColor& dotColor) const;

    // The look changed: the bar repaints it.
    std::function<void()> onLookChanged;
    std::function<void(bool hovered)> onHoverChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void lookChanged();

    Item item_;
    bool isActive_ = false;
    bool isHovered_ = false;
    motion::Tween active_;
    motion::Tween hover_;
};

} // namespace karvo::toolbar
