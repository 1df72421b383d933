// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/Backdrop.h"

#include "toolbar/GlassMaterial.h"

#include <QPainter>
#include <QWidget>

#include <optional>

namespace karvo::toolbar {

Backdrop backdropOf(QWidget* layer, const QRectF& area) {
    if (!layer)
        return {};
    const double reach = glass::blurReach;
    Backdrop backdrop;
    backdrop.rect = area.adjusted(-reach, -reach, reach, reach).toAlignedRect() & layer->rect();
    if (backdrop.rect.isEmpty())
        return backdrop;
    const double dpr = layer->devicePixelRatioF();
    backdrop.image =
        QImage((QSizeF(backdrop.rect.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    backdrop.image.setDevicePixelRatio(dpr);
    backdrop.image.fill(Qt::black);
    layer->render(&backdrop.image, QPoint(), QRegion(backdrop.rect), QWidget::RenderFlags());
    // The frozen screen of a depth-24 X server comes with an undefined fourth byte, which the
    // copy carries over as alpha. The screen shows the colour alone: so does the backdrop.
    const int width = backdrop.image.width(), height = backdrop.image.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(backdrop.image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= 0xff000000u;
    }
    return backdrop;
}

Material frostedMaterial(const Backdrop& backdrop, const QRectF& area, bool darkScheme) {
    Material material;
    material.area = area;
    material.image =
        glass::frost(backdrop.image, area.translated(-QPointF(backdrop.rect.topLeft())),
                     glass::tintFor(darkScheme));
    return material;
}

Material frostedMaterial(QWidget* layer, const QRectF& area, bool darkScheme) {
    return frostedMaterial(backdropOf(layer, area), area, darkScheme);
}

namespace {

// The bar as painted over the backdrop, as paintedGlass shows it, but only within `clip` (bar
// coordinates); the rest is the glass colour alone.
QImage paintedGlassWithin(const Backdrop& backdrop, const Material& material, const QRectF& bar,
                          const Scheme& scheme, const std::optional<QRectF>& clip) {
    const double dpr = backdrop.image.isNull() ? 1.0 : backdrop.image.devicePixelRatio();
    QImage image((bar.size() * dpr).toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // Without a backdrop the bar shows over nothing but its own glass colour.
    image.fill(glass::tintFor(scheme.isDark).color);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (clip)
        painter.setClipRect(*clip);
    if (!backdrop.image.isNull())
        painter.drawImage(QPointF(backdrop.rect.topLeft()) - bar.topLeft(), backdrop.image);
    const QRectF here(QPointF(0, 0), bar.size());
    Material inBar = material;
    inBar.area.translate(-bar.topLeft());
    paintBarShadow(painter, here);
    paintBar(painter, here, inBar, scheme);
    return image;
}

// The rectangle holding every label, in bar coordinates, with a device pixel to spare
// wherever the clip's edge rounds.
QRectF labelsBounds(double dpr) {
    QRectF bounds;
    for (const QRectF& r : labelRects())
        bounds |= r;
    const double spare = 2 / dpr;
    return bounds.adjusted(-spare, -spare, spare, spare);
}

} // namespace

QImage paintedGlass(const Backdrop& backdrop, const Material& material, const QRectF& bar,
                    const Scheme& scheme) {
    return paintedGlassWithin(backdrop, material, bar, scheme, std::nullopt);
}

BarGlass barGlass(const Backdrop& backdrop, const QRectF& area, const QRectF& bar) {
    const double luminance =
        meanLuminance(backdrop.image, bar.translated(-QPointF(backdrop.rect.topLeft())));
    const bool prefersDark = luminance >= 0 && luminance < darkBackdropBelow;
    // Both schemes' glass comes from the same blur; only the tint differs.
    const glass::Blurred blurred = glass::blur(backdrop.image);
    const QRectF inBackdrop = area.translated(-QPointF(backdrop.rect.topLeft()));
    // Only the labels' part of the bar is painted to find their ink.
    const QRectF labels =
        labelsBounds(backdrop.image.isNull() ? 1.0 : backdrop.image.devicePixelRatio());
    std::optional<BarGlass> fallback;
    // Where even full ink falls short on the preferred glass (a backdrop of bright and dark
    // patches), the other one may do.
    for (bool isDark : {prefersDark, !prefersDark}) {
        BarGlass glass{Material{glass::frost(blurred, inBackdrop, glass::tintFor(isDark)), area},
                       schemeWithInk(isDark)};
        const QImage painted =
            paintedGlassWithin(backdrop, glass.material, bar, glass.scheme, labels);
        const double ink = inkOpacityFor(painted, labelRects(), isDark, labelContrastAimed);
        glass.scheme = schemeWithInk(isDark, ink);
        if (ink <= 1)
            return glass;
        if (!fallback)
            fallback = glass;
    }
    return *fallback;
}

} // namespace karvo::toolbar
