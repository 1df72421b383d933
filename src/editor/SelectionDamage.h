// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRectF>
#include <QRegion>
#include <QString>

#include <optional>

// Which pixels a change of the selection touches, so that a drag step repaints a thin band
// instead of the screen. Unlike the rest of the editor this works in widget coordinates
// (Qt's, y down), where repaint regions live.
namespace karvo::selection {

// What the editor draws for one state of the selection.
struct Footprint {
    QRectF selection; // standardized, widget coordinates
    QRectF labelBox;  // widget coordinates
    QString labelText;
};

// The pixels that can differ between two states (none for a missing one): the bands of the
// sides that moved, the ends of the sides that did not, the corners that moved, what the
// inside gained or lost, and the label when it changed.
QRegion damage(const std::optional<Footprint>& before, const std::optional<Footprint>& after);

} // namespace karvo::selection
