// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Scheduler.h"
#include "toolbar/ColorPalette.h"
#include "toolbar/Motion.h"
#include "toolbar/ToolbarButton.h"
#include "toolbar/ToolbarLook.h"
#include "toolbar/ToolbarUnderlay.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace karvo::toolbar {

// The host's inputs to the bar, replaced as a whole whenever the host's state changes.
struct ToolbarContent {
    std::function<void()> onCursor, onCopy, onRectangle, onLine, onArrow, onText, onCancel;
    std::function<void(const QColor&)> onColorSelected;
    // Pointer, rectangle, line, arrow, text: which tool buttons show the active look.
    std::array<bool, 5> isActive{true, false, false, false, false};
    QColor selectedColor;
};

// The tooltip shown: the key letter and the hovered button's frame in bar coordinates.
struct TooltipData {
    QString text;
    QRectF rect;
    friend bool operator==(const TooltipData&, const TooltipData&) = default;
};

// The visible toolbar: a capsule with the five tool buttons, the colour button with its
// palette, copy and close. Besides each button's hover it keeps two pieces of state of its
// own, which survive the host's updates: whether the palette is open and which tooltip shows.
// The tooltip, the bar's shadow and the palette live in `layer` (the editor's view) so that
// they are not clipped to the bar; the material behind them is made from the layer's pixels.
class SelectionToolbarView final : public QWidget {
    Q_OBJECT
public:
    SelectionToolbarView(Scheduler& scheduler, QWidget* layer, QWidget* parent);
    ~SelectionToolbarView() override;

    void setContent(ToolbarContent content);
    const ToolbarContent& content() const { return content_; }
    QSize sizeHint() const override;

    // The bar moved or first showed in the layer, or what is behind it changed: the
    // decorations follow and the material is made again.
    void place();
    void setDecorationsVisible(bool visible);
    // Keeps the shadow and tooltip right under the bar in the layer's stacking order.
    void restack();

    bool isPaletteOpen() const { return showColorPicker_; }
    void setPaletteOpen(bool open);
    const std::optional<TooltipData>& tooltip() const { return tooltipInfo_; }
    double tooltipOpacity() const { return tooltipOpacity_.value(); }

    ToolbarButton* button(Item item) const { return buttons_[index(item)]; }
    ToolbarUnderlay* underlay() const { return underlay_; }
    ColorPalettePopover* colorPalette() const { return palette_; }
    const Material& material() const { return material_; } // in bar coordinates
    const Scheme& scheme() const { return scheme_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void clicked(Item item);
    void hoverChanged(Item item, bool hovered);
    void setTooltip(std::optional<TooltipData> tooltip);
    void showTooltip();
    QRectF barInLayer() const;
    // The bar among the layer's children: the host, or this view where it is one itself.
    QWidget* barInLayerWidget();
    void setScheme(const Scheme& scheme);
    void pick(const QColor& color);

    Scheduler* scheduler_;
    QPointer<QWidget> layer_;
    ToolbarContent content_;
    Scheme scheme_;
    Material material_; // bar coordinates
    std::array<ToolbarButton*, 8> buttons_{};

    bool hasContent_ = false;
    bool showColorPicker_ = false;
    std::optional<TooltipData> tooltipInfo_;
    // What the tooltip shows while it fades: the last value, kept through its fade-out.
    TooltipData shownTooltip_;
    motion::Tween tooltipOpacity_;

    QPointer<ToolbarUnderlay> underlay_;
    QPointer<ColorPalettePopover> palette_;
    QPointer<PaletteDismissArea> dismissArea_;
};

} // namespace karvo::toolbar
