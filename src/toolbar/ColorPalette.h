// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolbar/Motion.h"
#include "toolbar/ToolbarLook.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

namespace karvo::toolbar {

// The eight colours of the palette, in its order: red, orange, yellow, green, blue, purple,
// white, black.
const std::array<QColor, 8>& paletteColors();

// The palette popover: eight swatches in two rows of four under an arrow that points at the
// colour button. A child of the editor's view (not of the bar, which would clip it), placed
// in the view's coordinates; it fades in and out.
class ColorPalettePopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr double swatchDiameter = 24;
    static constexpr double columnWidth = 28;
    static constexpr double columnSpacing = 8;
    static constexpr double rowSpacing = 8;
    static constexpr double padding = 12;
    static constexpr double arrowHeight = 10;
    static constexpr double arrowWidth = 20;
    static constexpr double cornerRadius = 12;
    static constexpr double shadowMargin = 8;
    static constexpr QSizeF bodySize{padding * 2 + 4 * columnWidth + 3 * columnSpacing,
                                     padding * 2 + 2 * swatchDiameter + rowSpacing};

    ColorPalettePopover(Scheduler& scheduler, QWidget* layer);

    void setSelectedColor(const QColor& color);
    const QColor& selectedColor() const { return selectedColor_; }
    void setScheme(const Scheme& scheme) { scheme_ = scheme; }

    // Below `anchor` (the colour button's frame in the layer's coordinates) with the arrow on
    // its bottom edge, or above it where the layer has no room below; kept inside the layer.
    // Makes the material from the pixels behind.
    void place(const QRectF& anchor);
    bool opensBelow() const { return opensBelow_; }
    // The body without the arrow, in the layer's coordinates.
    QRectF bodyRect() const;
    // The arrow's tip, in the layer's coordinates.
    QPointF arrowTip() const;

    void fadeIn();
    // Takes no more clicks at once and hides at the end of the fade.
    void fadeOut();
    double opacity() const { return opacity_.value(); }
    bool isFading() const { return opacity_.isRunning(); }

    QAbstractButton* swatch(std::size_t i) const { return swatches_[i]; }
    // A swatch was clicked.
    std::function<void(const QColor&)> onPick;
    // A press in the popover's frame but outside its body (the shadow's margin).
    std::function<void()> onPressOutside;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Presses between the swatches stop here: the editor under the palette never sees them.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPainterPath bodyPath() const; // in this widget's coordinates
    QPointF bodyOrigin() const;    // the body's top-left corner in this widget

    std::array<QAbstractButton*, 8> swatches_{};
    QColor selectedColor_;
    Scheme scheme_;
    Material material_;
    bool opensBelow_ = true;
    double arrowX_ = 0; // in the body's coordinates
    motion::Tween opacity_;
};

// Paints one swatch: the colour, the white ring when selected, the thin dark ring.
void paintSwatch(QPainter& painter, const QPointF& center, const QColor& color, bool isSelected);

// Takes every press outside the open palette, so that the press only closes it and nothing
// underneath (the editor) sees it.
class PaletteDismissArea final : public QWidget {
    Q_OBJECT
public:
    explicit PaletteDismissArea(QWidget* layer);
    std::function<void()> onDismiss;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace karvo::toolbar
