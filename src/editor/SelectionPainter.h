// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CaptureMode.h"
#include "editor/ResizeHandle.h"
#include "editor/SelectionDamage.h"
#include "editor/SelectionGeometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <QStaticText>

#include <array>
#include <optional>

class QPainter;

namespace karvo {

class AnnotationEditing;

// What the editor draws, and its painting: the frozen image, the veil, the uncovered selection
// with its border, corner marks and size label, and the annotation layer on top. The editor
// tells it what changed; each change answers with the widget pixels it touched, so that a drag
// step repaints a thin band. Coordinates as in the editor: the selection in view points (y up);
// damage and paint regions in widget pixels.
class SelectionPainter final {
public:
    static constexpr double fullDimming = 0.5;
    static constexpr double cornerOpacityNormal = 0.2;
    static constexpr double cornerOpacityHovered = 1.0;

    struct SizeLabel {
        QString text;
        QRectF box;      // view points
        QRectF textRect; // view points
    };

    SelectionPainter();

    // The image's point size equals the view's size; its device pixel ratio is the screen's.
    void setScreenshot(const QImage& image);
    const QImage& screenshot() const { return screenshot_; }
    // Pixels per point: the frozen image's, which is its screen's; `fallback` without one.
    double backingScale() const;
    void setFallbackScale(double scale) { fallbackScale_ = scale; }

    // The flip moves with the height: what was painted is forgotten.
    QRegion setViewSize(QSize size);
    QRegion setSelection(const std::optional<QRectF>& selection);
    // The label's place depends on the toolbar's.
    QRegion setToolbar(const std::optional<selection::ToolbarPlacement>& toolbar);
    // The veil covers everything: the whole view is to be repainted.
    void setDimming(double opacity) { dimmingOpacity_ = opacity; }
    QRect setCornerOpacity(ResizeHandle corner, double opacity);

    std::optional<QRectF> selection() const { return selection_; }
    const std::optional<selection::ToolbarPlacement>& toolbar() const { return toolbar_; }
    double dimmingOpacity() const { return dimmingOpacity_; }
    double cornerOpacity(ResizeHandle corner) const;
    // The pixel-size label of the current selection; none without one.
    std::optional<SizeLabel> sizeLabel() const;

    static QColor modeColor(CaptureMode mode);

    void paint(QPainter& painter, const QRegion& region, CaptureMode mode,
               const AnnotationEditing& annotations);

private:
    // View points (y up) to widget coordinates.
    QTransform flip() const;
    // The frozen image, veiled outside the selection; `selection` in widget coordinates.
    void paintPixels(QPainter& painter, const QRegion& region, const QRectF& selection);
    void paintVeilCorners(QPainter& painter, const QRegion& region, const QRectF& selection,
                          const QRect& hole, const QColor& veil);
    void paintSelection(QPainter& painter, const QRectF& selection, const QRegion& region,
                        CaptureMode mode);
    void paintBorder(QPainter& painter, const QRectF& selection, const QRegion& region,
                     const QColor& color);
    void paintSizeLabel(QPainter& painter, const SizeLabel& label, const QRegion& region);
    void paintAnnotations(QPainter& painter, const QRegion& region, const QRectF& selection,
                          const AnnotationEditing& annotations);
    // Clips to the exposed part of viewBounds; false when none of it is exposed. Small
    // decorations are drawn once under a clip of their own part of the paint region.
    bool clipTo(QPainter& painter, const QRegion& region, const QRectF& viewBounds) const;
    // Only what a change of the selection or its label touched since the last call.
    QRegion takeDamage();
    std::optional<selection::Footprint> footprint() const;

    QImage screenshot_;
    double fallbackScale_ = 1.0;
    QSize viewSize_;
    std::optional<QRectF> selection_;
    std::optional<selection::ToolbarPlacement> toolbar_;
    double dimmingOpacity_ = 0;
    // Indexed by cornerIndex().
    std::array<double, 4> cornerOpacities_{cornerOpacityNormal, cornerOpacityNormal,
                                           cornerOpacityNormal, cornerOpacityNormal};

    QFont labelFont_;
    // The label's text laid out once per change of the text.
    mutable QString labelSizeText_;
    mutable QSizeF labelTextSize_;
    QStaticText labelText_;
    // The veiled image, made once the veil has stopped changing.
    QImage veiledScreenshot_;
    // The selection as last asked to be painted.
    std::optional<selection::Footprint> painted_;
};

} // namespace karvo
