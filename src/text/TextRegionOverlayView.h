// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextRegion.h"
#include "platform/CursorControl.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace karvo {

// The recognized words laid over the finished selection: a faint box on each (when the
// "highlightText" preference is on), the word under the pointer lit, and a run of words picked
// in reading order by pressing the primary button on one and dragging to another. Works in its
// own points, origin lower left, y up; the widget converts once at its edge. Presses beside the
// words, other buttons' presses and releases, and every event in pass-through go on to the
// editor beneath.
class TextRegionOverlayView final : public QWidget {
    Q_OBJECT
public:
    TextRegionOverlayView(CursorControl& cursor, QWidget* parent = nullptr);

    // Given once, right after creation, before any event.
    TextRegions textRegions;
    // Where the normalized boxes map to: the view's own extent.
    QRectF selectionBounds;
    // Told about the selection at the end of each press; the list has no order.
    std::function<void(const TextRegions&)> onSelectionChanged;
    // Set by the editor while an annotation tool is in use: every mouse event goes on to it,
    // the hover is dropped, the selection stays.
    bool passMouseEventsThrough = false;

    // The selected words in reading order; empty when none is.
    TextRegions selectedTextRegions();
    void computeReadingOrder();
    void selectRange(int anchor, int current);

    const std::set<int>& selectedIndices() const { return selectedIndices_; }
    std::optional<int> hoveredIndex() const { return hoveredIndex_; }
    bool isDragging() const { return isDragging_; }
    const std::vector<int>& readingOrderIndices() const { return readingOrderIndices_; }

    // The colour of every box.
    static QColor boxColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPointF toView(const QPointF& widgetPoint) const;
    QRectF toWidget(const QRectF& viewRect) const;
    std::optional<int> wordAt(const QPointF& p) const;
    void drag(const QPointF& p);
    void hover(const QPointF& p);
    void clearHover();
    void notifySelection();

    CursorControl& cursor_;
    std::set<int> selectedIndices_;
    std::optional<int> hoveredIndex_;
    bool isDragging_ = false;
    std::optional<QPointF> dragStart_;
    std::optional<int> selectionStartIndex_;
    std::vector<int> readingOrderIndices_;
};

} // namespace karvo
