// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/TextRegionOverlayView.h"

#include "preferences/Preferences.h"
#include "text/WordPicking.h"

#include <QMouseEvent>
#include <QPainter>

namespace karvo {
namespace {

// Turns pointer events into a picked run of words and paints it. The handlers flip the pointer to
// y-up view points, ask the picking functions which word is meant, and keep the answers as indices
// into textRegions; painting flips each box back. A press on a word sets the anchor, moves select
// the run from there to the pointer, and the release reports it. The reading order is computed on
// first need and then cached, so textRegions and selectionBounds must be set before that and left
// alone.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

TextRegionOverlayView::TextRegionOverlayView(CursorControl& cursor, QWidget* parent)
    : QWidget(parent), cursor_(cursor) {
    // Qt erases nothing before paintEvent, which draws only boxes. Tracking delivers moves with no
    // button held, which hovering depends on.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

QColor TextRegionOverlayView::boxColor() {
    return QColor(0, 122, 255);
}

// Flips y about the widget's current height: at height 100, a pointer at y 30 becomes y 70.
QPointF TextRegionOverlayView::toView(const QPointF& widgetPoint) const {
    return QPointF(widgetPoint.x(), height() - widgetPoint.y());
}

// Qt places a rectangle by its upper edge, so its height comes off as well: at height 100, a box
// at y 20 that is 10 high starts at y 70.
QRectF TextRegionOverlayView::toWidget(const QRectF& r) const {
    return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

std::optional<int> TextRegionOverlayView::wordAt(const QPointF& p) const {
    return picking::wordAt(textRegions, selectionBounds, p);
}

TextRegions TextRegionOverlayView::selectedTextRegions() {
    if (readingOrderIndices_.empty())
        computeReadingOrder();
    TextRegions words;
    // Walks the order rather than the set, which iterates by ascending index and would lose the
    // reading sequence.
    for (const int i : readingOrderIndices_) {
        if (selectedIndices_.contains(i))
            words.append(textRegions[i]);
    }
    return words;
}

void TextRegionOverlayView::computeReadingOrder() {
    readingOrderIndices_ = picking::readingOrder(textRegions, selectionBounds);
}

// Replaces the selection instead of adding to it, so dragging back towards the anchor drops words
// again. An empty order, or an index missing from it, leaves the selection as it was.
// onSelectionChanged is not called here.
void TextRegionOverlayView::selectRange(int anchor, int current) {
    if (readingOrderIndices_.empty())
        return;
    if (auto range = picking::rangeBetween(readingOrderIndices_, anchor, current)) {
        selectedIndices_ = std::move(*range);
        update();
    }
}

void TextRegionOverlayView::notifySelection() {
    if (!onSelectionChanged)
        return;
    TextRegions words;
    for (const int i : selectedIndices_)
        words.append(textRegions[i]);
    onSelectionChanged(words);
}

void TextRegionOverlayView::mousePressEvent(QMouseEvent* event) {
    // Words are picked with the primary button; the others neither pick nor clear.
    if (passMouseEventsThrough || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF p = toView(event->position());
    // selectRange gives up on an empty order, so it has to exist before the drag starts.
    if (readingOrderIndices_.empty())
        computeReadingOrder();
    if (const std::optional<int> hit = wordAt(p)) {
        selectionStartIndex_ = *hit;
        dragStart_ = p;
        isDragging_ = true;
        selectedIndices_ = {*hit};
        update();
        event->accept();
        return;
    }
    // Without an anchor, drag() ignores the moves that follow this press.
    selectionStartIndex_.reset();
    if (!selectedIndices_.empty()) {
        selectedIndices_.clear();
        update();
        notifySelection();
    }
    // The editor takes the press; the drag and release that follow stay here.
    event->ignore();
}

void TextRegionOverlayView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = toView(event->position());
    if (event->buttons() & Qt::LeftButton) {
        if (passMouseEventsThrough) {
            event->ignore();
            return;
        }
        event->accept();
        drag(p);
        return;
    }
    if (passMouseEventsThrough) {
        clearHover();
        event->ignore();
        return;
    }
    hover(p);
    // Beside the words the editor still shows its resize handles' cursors.
    if (hoveredIndex_)
        event->accept();
    else
        event->ignore();
}

void TextRegionOverlayView::drag(const QPointF& p) {
    if (!isDragging_ || !selectionStartIndex_ || textRegions.isEmpty())
        return;
    std::optional<int> target = wordAt(p);
    // Between words or past a line's end the word with the nearest centre stands in, so the run
    // keeps following the pointer.
    if (!target)
        target = picking::nearestWord(textRegions, selectionBounds, p);
    if (target)
        selectRange(*selectionStartIndex_, *target);
}

void TextRegionOverlayView::hover(const QPointF& p) {
    const std::optional<int> hit = wordAt(p);
    if (!hit) {
        clearHover();
        cursor_.set(Qt::ArrowCursor);
        return;
    }
    if (hit != hoveredIndex_) {
        hoveredIndex_ = hit;
        update();
    }
    cursor_.set(Qt::IBeamCursor);
}

void TextRegionOverlayView::clearHover() {
    if (!hoveredIndex_)
        return;
    hoveredIndex_.reset();
    update();
}

void TextRegionOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (passMouseEventsThrough || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The drag state is reset before the callback runs, so isDragging() is already false there.
    isDragging_ = false;
    dragStart_.reset();
    selectionStartIndex_.reset();
    notifySelection();
}

// Sets the cursor before the first move arrives; the hovered word is left to hover().
void TextRegionOverlayView::enterEvent(QEnterEvent* event) {
    if (passMouseEventsThrough)
        return; // the editor's cursor
    cursor_.set(wordAt(toView(event->position())) ? QCursor(Qt::IBeamCursor)
                                                  : QCursor(Qt::ArrowCursor));
}

void TextRegionOverlayView::leaveEvent(QEvent*) {
    clearHover();
    if (!passMouseEventsThrough)
        cursor_.set(Qt::ArrowCursor);
}

void TextRegionOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!painter.isActive())
        return;
    // Read on every pass: the settings window may change it while the overlay is open.
    const bool highlight = Preferences().highlightText();
    const QColor blue = boxColor();
    for (int i = 0; i < static_cast<int>(textRegions.size()); ++i) {
        const bool selected = selectedIndices_.contains(i);
        const bool hovered = hoveredIndex_ == i;
        if (!selected && !hovered && !highlight)
            continue;
        // Selection outranks hover, and hover the preference's faint fill: a word both selected
        // and hovered gets 0.3.
        const double fill = selected ? 0.3 : hovered ? 0.15 : 0.1;
        const QRectF r = toWidget(picking::viewRect(textRegions[i], selectionBounds));
        painter.fillRect(r, withAlpha(blue, fill));
        QPen pen(selected ? blue : withAlpha(blue, 0.5));
        pen.setWidthF(selected ? 2.0 : 1.0);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
    }
}

} // namespace karvo
