/*
 * Renders the part of a layer around an area into an image and lets glass::frost() make the
 * material from it.
 */
#include "toolbar/Backdrop.h"

#include "toolbar/GlassMaterial.h"

#include <QImage>
#include <QWidget>

namespace karvo::toolbar {

Material frostedMaterial(QWidget* layer, const QRectF& area, bool darkScheme) {
    Material material;
    material.area = area;
    const glass::Tint tint = glass::tintFor(darkScheme);
    if (!layer) {
        material.image = glass::frost(QImage(), QRectF(QPointF(0, 0), area.size()), tint);
        return material;
    }
    const double reach = glass::blurReach;
    // The margin gives the blur real pixels beyond the area's edge. Clipping may leave nothing,
    // and frost() then gets a null image, as it does without a layer.
    const QRect grown = area.adjusted(-reach, -reach, reach, reach).toAlignedRect() & layer->rect();
    const double dpr = layer->devicePixelRatioF();
    QImage backdrop;
    if (!grown.isEmpty()) {
        backdrop =
            QImage((QSizeF(grown.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        backdrop.setDevicePixelRatio(dpr);
        backdrop.fill(Qt::black);
        // Empty flags leave out the children and the window background, hence the black fill
        // beforehand.
        layer->render(&backdrop, QPoint(), QRegion(grown), QWidget::RenderFlags());
    }
    material.image = glass::frost(backdrop, area.translated(-QPointF(grown.topLeft())), tint);
    return material;
}

} // namespace karvo::toolbar
