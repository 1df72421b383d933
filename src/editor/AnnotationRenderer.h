// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/Annotation.h"

#include <QImage>
#include <QRectF>

#include <vector>

namespace karvo {

// Burns annotations into the selected part of a frozen screen image, for copy and save.
class AnnotationRenderer final {
public:
    // An image of the selection's point size at `scale` pixels per point (pixel size truncated),
    // devicePixelRatio = scale. `scale` is the screenshot's own pixels per point (the screen's
    // scale factor). The screenshot's pixels of the selection are copied unchanged, then
    // every annotation, in list order and without selection decoration, shifted by the
    // selection's origin. Parts outside the selection fall off; parts of the selection outside
    // the screenshot stay transparent. `selectionRect` is in view points (y up) and is read
    // through its minimum and maximum, so a mirrored rectangle renders like its standard form.
    // A null image when the selection is empty or the image cannot be made.
    static QImage render(const QImage& screenshot, const QRectF& selectionRect,
                         const std::vector<Annotation>& annotations, double scale);

    // As above at the screenshot's own scale (its devicePixelRatio; 1 for a null image).
    static QImage render(const QImage& screenshot, const QRectF& selectionRect,
                         const std::vector<Annotation>& annotations);
};

} // namespace karvo
