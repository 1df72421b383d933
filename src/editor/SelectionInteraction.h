// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ResizeHandle.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <variant>

namespace karvo {

// The selection's life under the pointer, without a widget: nothing yet, the first drag, the
// finished selection, and a resize of it by one of its grips. All in view points (y up).
class SelectionInteraction final {
public:
    struct Idle {};
    struct Selecting {
        QPointF anchor; // the press
        QRectF rect;
    };
    struct Finalized {
        QRectF rect; // standardized after a resize
    };
    struct Resizing {
        ResizeHandle handle;
        QRectF startRect;
        QPointF start; // the press on the grip
        QRectF rect;   // may be mirrored while a side is dragged past the other
    };
    using State = std::variant<Idle, Selecting, Finalized, Resizing>;

    // What an event did, for the view to react to.
    enum class Change {
        none,          // nothing here; a press on the finished selection goes on to annotations
        started,       // a first selection began at the press
        resizeStarted, // a grip was taken
        moved,         // the rectangle changed
        discarded,     // a first selection too small to keep is gone
        finalized,     // a selection was made or resized
    };

    // The monitor's view: drags keep the selection inside it. None: the selection follows the
    // pointer anywhere.
    void setBounds(std::optional<QRectF> bounds) { bounds_ = bounds; }

    Change press(const QPointF& p);
    Change drag(const QPointF& p);
    Change release();

    const State& state() const { return state_; }
    // The rectangle as it is shown; none before the first press and after a discarded one.
    std::optional<QRectF> rect() const;
    // Made once; a resize does not undo it.
    bool isFinalized() const;
    std::optional<ResizeHandle> activeHandle() const;

private:
    QRectF resized(const Resizing& r, const QPointF& p) const;

    State state_;
    std::optional<QRectF> bounds_;
};

} // namespace karvo
