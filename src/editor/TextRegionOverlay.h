#pragma once

#include "core/TextRegion.h"

#include <QRectF>
#include <QWidget>

namespace karvo {

// Stands where the recognized-word overlay goes until it exists: it holds the words and the
// fields the editor sets, lets every mouse event through to the editor and draws nothing.
// Its word selection is set from outside.
class TextRegionOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit TextRegionOverlay(QWidget* parent = nullptr);

    TextRegions textRegions;
    // The selection's extent in the overlay's own points (origin 0, 0).
    QRectF selectionBounds;
    bool passMouseEventsThrough = false;

    // Picked words in reading order.
    TextRegions selectedTextRegions() const { return selected_; }
    void setSelectedTextRegions(TextRegions words) { selected_ = std::move(words); }

private:
    TextRegions selected_;
};

} // namespace karvo
