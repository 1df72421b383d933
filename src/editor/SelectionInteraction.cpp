// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SelectionInteraction.h"

#include "core/Geometry.h"
#include "editor/SelectionGeometry.h"

#include <cmath>

namespace karvo {

namespace {

template <class... Ts> struct overloaded : Ts... { using Ts::operator()...; };
// Clang 14 does not deduce an aggregate's template arguments without it.
template <class... Ts> overloaded(Ts...) -> overloaded<Ts...>;

} // namespace

SelectionInteraction::Change SelectionInteraction::press(const QPointF& p) {
    std::optional<QRectF> finished;
    if (const auto* f = std::get_if<Finalized>(&state_))
        finished = f->rect;
    else if (const auto* r = std::get_if<Resizing>(&state_))
        finished = r->rect; // a release went missing: the resize ends where it got to
    if (!finished) {
        state_ = Selecting{p, QRectF(p, QSizeF(0, 0))};
        return Change::started;
    }
    if (const auto handle = selection::resizeHandleAt(*finished, p)) {
        state_ = Resizing{*handle, *finished, p, *finished};
        return Change::resizeStarted;
    }
    state_ = Finalized{*finished};
    return Change::none;
}

SelectionInteraction::Change SelectionInteraction::drag(const QPointF& p) {
    return std::visit(overloaded{
                          [&](Selecting& s) {
                              s.rect = bounds_ ? selection::spannedRect(s.anchor, p, *bounds_)
                                               : selection::spannedRect(s.anchor, p);
                              return Change::moved;
                          },
                          [&](Resizing& r) {
                              r.rect = resized(r, p);
                              return Change::moved;
                          },
                          [](auto&) { return Change::none; },
                      },
                      state_);
}

QRectF SelectionInteraction::resized(const Resizing& r, const QPointF& p) const {
    const QRectF moved =
        selection::resizedRect(r.handle, r.startRect, p.x() - r.start.x(), p.y() - r.start.y());
    if (!bounds_)
        return moved;
    // The pointer may go on to another monitor; the sides stop at this one's edges. A side
    // carried past the other and off the view would leave less than the least size: that
    // axis stays where it last was.
    QRectF kept = selection::clampedSides(moved, *bounds_);
    if (std::abs(kept.width()) < selection::minimumResizeSize) {
        kept.setLeft(r.rect.left());
        kept.setWidth(r.rect.width());
    }
    if (std::abs(kept.height()) < selection::minimumResizeSize) {
        kept.setTop(r.rect.top());
        kept.setHeight(r.rect.height());
    }
    return kept;
}

SelectionInteraction::Change SelectionInteraction::release() {
    if (const auto* s = std::get_if<Selecting>(&state_)) {
        if (selection::isLargeEnough(s->rect)) {
            state_ = Finalized{s->rect};
            return Change::finalized;
        }
        // Too small: forget it and let the next press start again.
        state_ = Idle{};
        return Change::discarded;
    }
    if (const auto* r = std::get_if<Resizing>(&state_)) {
        const QRectF rect = r->rect;
        if (!selection::isLargeEnough(rect)) {
            state_ = Finalized{rect};
            return Change::none;
        }
        // A side dragged past the opposite one leaves a mirrored rectangle; store it in the
        // usual form so the next resize moves the side under the pointer.
        state_ = Finalized{geom::standardized(rect)};
        return Change::finalized;
    }
    return Change::none;
}

std::optional<QRectF> SelectionInteraction::rect() const {
    return std::visit(overloaded{
                          [](const Idle&) { return std::optional<QRectF>(); },
                          [](const auto& s) { return std::optional<QRectF>(s.rect); },
                      },
                      state_);
}

bool SelectionInteraction::isFinalized() const {
    return std::holds_alternative<Finalized>(state_) || std::holds_alternative<Resizing>(state_);
}

std::optional<ResizeHandle> SelectionInteraction::activeHandle() const {
    if (const auto* r = std::get_if<Resizing>(&state_))
        return r->handle;
    return std::nullopt;
}

} // namespace karvo
