// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <array>
#include <vector>

class QPainter;

// The toolbar's measurements and its painting, as plain functions: sizes in points, bar
// coordinates with the origin at the bar's top-left corner and y growing downwards.
namespace karvo::toolbar {

// The buttons in the bar's order, left to right.
enum class Item { pointer, rectangle, line, arrow, text, color, copy, close };
inline constexpr std::array<Item, 8> items{Item::pointer, Item::rectangle, Item::line, Item::arrow,
                                           Item::text,    Item::color,     Item::copy, Item::close};
inline constexpr std::size_t index(Item item) {
    return static_cast<std::size_t>(item);
}
inline constexpr bool isTool(Item item) {
    return item <= Item::text;
}

struct ItemInfo {
    const char* symbol;      // the icon's file, named after the symbol it draws
    double iconSize;         // points
    const char* keyLetter;   // the tooltip: the key that selects the tool; empty for none
    const char* name;        // accessible name, English (ToolbarButton translates it)
    const char* description; // accessible description, likewise
};
const ItemInfo& info(Item item);

// Bar layout: 12 between items, 12 padding left and right, 6 above and below.
inline constexpr double itemSpacing = 12;
inline constexpr double horizontalPadding = 12;
inline constexpr double verticalPadding = 6;
inline constexpr double buttonSize = 28;
inline constexpr double dividerHeight = 20;
inline constexpr double dividerWidth = 3; // a 1-point line padded by 1 on each side
inline constexpr QSizeF activeCapsuleSize{44, 32};
inline constexpr QSizeF hoverCircleSize{32, 32};
inline constexpr double pressedScale = 0.92;
inline constexpr double colorDotDiameter = 18;
// The tooltip's centre hangs this far below the hovered button's bottom edge, or as far above
// its top edge where the layer has no room below.
inline constexpr double tooltipDrop = 22;
// The least room the tooltip keeps from the layer's bottom edge before it flips above.
inline constexpr double tooltipMargin = 4;

struct Layout {
    QSizeF size;
    std::array<QRectF, 8> buttons; // indexed by index(Item)
    std::array<QRectF, 3> dividers;
};
const Layout& layout();

// The capsule of a rectangle: its ends are half circles of its height.
QPainterPath capsule(const QRectF& r);

// The label colours of the bar's glass: black ink on light glass, white on dark. Primary for
// active or hovered buttons and the tooltip, secondary for the resting ones.
struct Scheme {
    QColor primary;
    QColor secondary;
    bool isDark = false;
};
// The scheme's ink with the resting labels at `secondaryOpacity`, never fainter than the
// scheme's own (0.5 on light glass, 0.55 on dark); primary stays clearly stronger.
Scheme schemeWithInk(bool isDark, double secondaryOpacity = 0);

// The bar takes the dark scheme over a backdrop whose mean relative luminance is below this:
// about where both schemes' labels need the same ink to stand out.
inline constexpr double darkBackdropBelow = 0.14;
// Resting labels stand out from the glass by at least this contrast ratio (WCAG's for text).
inline constexpr double minimumLabelContrast = 4.5;

// WCAG relative luminance of an sRGB colour, 0 (black) to 1 (white).
double relativeLuminance(QRgb color);
// WCAG contrast ratio of two colours, 1 to 21.
double contrastRatio(QRgb a, QRgb b);
// The mean relative luminance of the pixels of `image` inside `area` (in its device-independent
// pixels), of one pixel per device-independent pixel where there are more; -1 when none are.
double meanLuminance(const QImage& image, const QRectF& area);
// The least opacity of the scheme's ink (black, or white when dark) that, laid over each pixel
// of `image` inside `areas` (its device-independent pixels), gives at least `contrast` against
// it. Above 1 where even the full ink falls short.
double inkOpacityFor(const QImage& image, const std::vector<QRectF>& areas, bool isDark,
                     double contrast);
// Where the labels sit, in bar coordinates: the icon boxes of every button but the colour's.
std::vector<QRectF> labelRects();

// The centre of the tooltip of the button at `button` (bar coordinates), in bar coordinates:
// below the button, or above it where the layer, `layerHeight` high, has no room below the bar
// at `barInLayer`.
QPointF tooltipCenter(const QRectF& button, const QRectF& barInLayer, const QSizeF& tooltip,
                      double layerHeight);
// The part of the layer the bar's material covers, in bar coordinates: the bar itself and the
// tooltips of its tools where they show for a bar at `barInLayer` (below it, or above where
// the layer ends), each with a point to spare for its antialiased edge. Blurring no more
// than that keeps the placement cheap.
QRectF glassArea(const QRectF& barInLayer, double layerHeight);

// The state a button is painted from. The progress values run from 0 to 1 (the active one may
// overshoot a little on its spring).
struct ButtonLook {
    Item item = Item::pointer;
    double active = 0;
    double hover = 0;
    bool isPressed = false;
    QColor color; // the colour dot's
};

// The frosted material behind the toolbar, in the coordinates it is painted in: `image` covers
// `area` (points), with a device pixel ratio of its own. Null when there is none yet.
struct Material {
    QImage image;
    QRectF area;
    bool isNull() const { return image.isNull(); }
};

// Fills `shape` with the material at `opacity`; a flat glass colour where there is none.
void fillWithMaterial(QPainter& painter, const QPainterPath& shape, const Material& material,
                      const Scheme& scheme, double opacity);

// The bar behind the items: the material at 0.8 and the white outline; the dividers. `bar`
// is the bar's rectangle in the painter's coordinates.
void paintBar(QPainter& painter, const QRectF& bar, const Material& material, const Scheme& scheme);
// The shadow under the bar, drawn where the bar will be.
void paintBarShadow(QPainter& painter, const QRectF& bar);

// One button's look in its 28 × 28 frame: the active capsule or the hover circle, the label.
void paintButton(QPainter& painter, const QRectF& frame, const ButtonLook& look,
                 const Material& material, const Scheme& scheme);
// The part of the bar a button's look may paint: the active capsule plus its shadow.
QRectF buttonPaintRect(const QRectF& frame);

// The tooltip capsule for `text`, its centre at `center`, at `opacity`.
QSizeF tooltipSize(const QString& text);
void paintTooltip(QPainter& painter, const QString& text, const QPointF& center, double opacity,
                  const Material& material, const Scheme& scheme);

// The icon of `symbol` as an alpha mask of `pointSize` at `dpr`, rendered once per size.
QImage iconMask(const QString& symbol, double pointSize, double dpr);

} // namespace karvo::toolbar
