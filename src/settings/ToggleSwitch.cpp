// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ToggleSwitch.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace karvo {
namespace {

// Paints a check box as a rounded track with a round knob, at the left when off and at the right
// when on. QCheckBox keeps the checked state and the toggling; the overrides here change its size,
// its clickable area and its look.
constexpr int trackWidth = 38;
constexpr int trackHeight = 22;
constexpr int knobMargin = 2;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QCheckBox(parent) {
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const {
    // One spare pixel on each side, 40 by 24 in all, leaves room for the focus ring that
    // paintEvent() draws outside the track.
    return {trackWidth + 2, trackHeight + 2};
}

bool ToggleSwitch::hitButton(const QPoint& pos) const {
    // The whole widget toggles, not just the area where the style would put its indicator.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(1, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const QPalette& pal = palette();
    QColor on = pal.color(QPalette::Highlight);
    QColor off = pal.color(QPalette::Mid);
    if (!isEnabled()) {
        on.setAlphaF(0.4f);
        off.setAlphaF(0.4f);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? on : off);
    p.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    const qreal knob = trackHeight - 2 * knobMargin;
    // With the track from 1 to 39 and a knob of 18, x is 3 when off and 39 - 2 - 18 = 19 when on.
    const qreal x = isChecked() ? track.right() - knobMargin - knob : track.left() + knobMargin;
    p.setBrush(pal.color(QPalette::Base));
    p.drawEllipse(QRectF(x, track.top() + knobMargin, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pal.color(QPalette::Highlight), 1.5));
        // The radius grows with the rectangle, 11 to 12, so the ring stays parallel to the track's
        // ends.
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), trackHeight / 2.0 + 1,
                          trackHeight / 2.0 + 1);
    }
}

} // namespace karvo
