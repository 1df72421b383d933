// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolbar/ToolbarLook.h"

#include <QImage>
#include <QRect>
#include <QRectF>

class QWidget;

namespace karvo::toolbar {

// The pixels a layer paints itself (for the editor, the frozen screen under its veil) with
// the layer's children, the toolbar among them, left out.
struct Backdrop {
    QImage image; // with the layer's device pixel ratio
    QRect rect;   // what it covers, in the layer's coordinates
};

// The layer's pixels around `area` (in its coordinates), grown by the blur's reach and kept
// inside the layer. Empty without a layer.
Backdrop backdropOf(QWidget* layer, const QRectF& area);

// The frosted material for `area` (in the layer's coordinates) from the pixels behind it.
Material frostedMaterial(const Backdrop& backdrop, const QRectF& area, bool darkScheme);
Material frostedMaterial(QWidget* layer, const QRectF& area, bool darkScheme);

// The contrast the resting labels' ink is found for: a little above minimumLabelContrast, as
// painting rounds and antialiased label edges blend further.
inline constexpr double labelContrastAimed = minimumLabelContrast + 0.2;

// The bar's glass: its scheme chosen from the luminance of the backdrop right under `bar`,
// and its resting labels inked strongly enough to stand out from the glass as painted there
// (labelContrastAimed). The material covers `area`; both rectangles are in the layer's
// coordinates, `area` holding `bar`.
struct BarGlass {
    Material material;
    Scheme scheme;
};
BarGlass barGlass(const Backdrop& backdrop, const QRectF& area, const QRectF& bar);

// The bar as painted over the backdrop, without its buttons: its shadow, the glass and the
// dividers, in bar coordinates at the backdrop's device pixel ratio.
QImage paintedGlass(const Backdrop& backdrop, const Material& material, const QRectF& bar,
                    const Scheme& scheme);

} // namespace karvo::toolbar
