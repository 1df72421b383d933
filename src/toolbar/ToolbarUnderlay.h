// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolbar/ToolbarLook.h"

#include <QString>
#include <QWidget>

namespace karvo::toolbar {

// What hangs around the bar outside its own frame, under it in the stacking order: the bar's
// shadow and the tooltip below (or above) the hovered button. A child of the editor's view,
// transparent to the pointer.
class ToolbarUnderlay final : public QWidget {
    Q_OBJECT
public:
    // Room around the bar: the shadow reaches 15 points below it, the tooltip 34 below it, or
    // as far above where it flips at the layer's bottom edge.
    static constexpr double sideMargin = 16;
    static constexpr double topMargin = 40;
    static constexpr double bottomMargin = 40;

    explicit ToolbarUnderlay(QWidget* layer);

    // The bar's frame in the layer's coordinates; the underlay follows it.
    void setBar(const QRectF& barInLayer);
    // This underlay's frame in the layer's coordinates for a bar there.
    static QRectF frameFor(const QRectF& barInLayer);
    void setMaterial(const Material& material); // in the layer's coordinates
    void setScheme(const Scheme& scheme) { scheme_ = scheme; }

    // The tooltip: its text, its centre in bar coordinates and its opacity; repaints only
    // where it was and where it is.
    void setTooltip(const QString& text, const QPointF& centerInBar, double opacity);
    // The tooltip's capsule in the layer's coordinates; empty when none shows.
    QRectF tooltipRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF tooltipRectHere() const;

    QRectF bar_; // in this widget
    Material material_;
    Scheme scheme_;
    QString text_;
    QPointF center_; // in bar coordinates
    double opacity_ = 0;
};

} // namespace karvo::toolbar
