#pragma once

#include "core/CaptureMode.h"
#include "core/SelectionCallbacks.h"
#include "core/TextRegion.h"
#include "editor/Annotation.h"
#include "editor/AnnotationEditing.h"
#include "editor/Fade.h"
#include "editor/ResizeHandle.h"
#include "editor/SelectionDamage.h"
#include "editor/SelectionToolbarSlot.h"
#include "editor/TextRegionOverlaySlot.h"
#include "platform/CursorControl.h"
#include "platform/Scheduler.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QStaticText>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QPainter;
class QPlainTextEdit;

namespace karvo {

// The editor filling each overlay: the frozen screen image, the one selection the user drags
// out, fixes at the release and may then resize, its decorations, and the keyboard commands.
//
// The model is in view points with the origin at the lower-left corner and y up; Qt's
// widget coordinates are converted once, where events come in and where subviews are placed.
// The decorations are painted through one flipped transform; the image and the veil are pixel
// layers, painted in widget coordinates. Keys it does not handle are passed on to the window.
class SelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit SelectionOverlayView(QWidget* parent = nullptr, CursorControl& cursor = systemCursor(),
                                  Scheduler& scheduler = systemScheduler());
    ~SelectionOverlayView() override;

    // The image's point size equals the view's size; its device pixel ratio is the screen's.
    void setScreenshot(const QImage& image);
    const QImage& screenshot() const { return screenshot_; }

    CaptureMode captureMode = CaptureMode::normal;
    SelectionCallbacks callbacks;

    // Commands.
    void showToolbar(const QRectF& selection);
    void showTextRegions(const TextRegions& regions);
    void selectTool(AnnotationTool tool);
    // A toolbar tool button: selects its tool, or goes back to the pointer when it is active.
    void toggleTool(AnnotationTool tool);
    void copySelection();
    void saveSelection();

    // State, for the window and for tests.
    std::optional<QRectF> selectionRect() const { return selectionRect_; }
    bool isSelectionFinalized() const { return isSelectionFinalized_; }
    bool isTextSelectionMode() const { return isTextSelectionMode_; }
    std::optional<ResizeHandle> activeHandle() const { return activeHandle_; }
    std::optional<ResizeHandle> hoveredHandle() const { return hoveredHandle_; }
    double handleOpacity(ResizeHandle corner) const;
    bool isHandleFadeRunning(ResizeHandle corner) const;
    double dimmingOpacity() const { return dimmingOpacity_; }
    bool shouldShowDimming() const { return shouldShowDimming_; }
    bool isDimmingFadeRunning() const { return dimmingFade_.isRunning(); }
    AnnotationTool currentTool() const { return currentTool_; }
    QColor selectedAnnotationColor() const { return editing_.selectedAnnotationColor(); }
    // The annotations, the one being drawn, the selection among them and the text box state.
    const AnnotationEditing& annotationEditing() const { return editing_; }
    // The in-place text box while it is open.
    QPlainTextEdit* textInputView() const;
    bool isToolbarAtTop() const { return isToolbarAtTop_; }
    SelectionToolbarSlot* toolbar() const { return toolbar_; }
    TextRegionOverlaySlot* textRegionOverlay() const { return textRegionOverlay_; }

    struct SizeLabel {
        QString text;
        QRectF box;      // view points
        QRectF textRect; // view points
    };
    // The pixel-size label of the current selection; none without one.
    std::optional<SizeLabel> sizeLabel() const;
    // Pixels per point: the frozen image's, which is its screen's.
    double backingScale() const;

    static QColor modeColor(CaptureMode mode);
    static QCursor cursorForHandle(ResizeHandle handle);

    static constexpr double targetOpacityHovered = 1.0;
    static constexpr double targetOpacityNormal = 0.2;
    static constexpr double fullDimming = 0.5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Qt widget point -> view point.
    QPointF toView(const QPointF& widgetPoint) const;
    QRect toWidgetRect(const QRectF& viewRect) const;

    // Mouse handling in its order of decisions.
    void press(const QPointF& p, int clickCount);
    void drag(const QPointF& p);
    void release();
    void startSelection(const QPointF& p);
    void startResize(ResizeHandle handle, const QPointF& p);
    void finalizeSelection();
    // Returns whether the key was taken; the others go on to the window.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void removeToolbar();
    void removeTextOverlay();

    // Annotations: the press on the finished selection, the layer's painting, the export,
    // and the repaint of only what the last change touched.
    void pressAnnotations(const QPointF& p, int clickCount);
    void paintAnnotations(QPainter& painter, const QRegion& region);
    std::optional<QImage> renderAnnotatedSelection() const;
    void repaintAnnotationDamage();

    // Pointer feedback.
    void updateCursor(const QPointF& p);
    void animateHandleOpacity(ResizeHandle corner, bool hovered);
    void startDimming();

    // Painting and damage.
    // The frozen image, veiled outside the selection; `selection` in widget coordinates.
    void paintPixels(QPainter& painter, const QRegion& region, const QRectF& selection);
    void blit(QPainter& painter, const QImage& image, const QRect& r);
    void paintVeilCorners(QPainter& painter, const QRegion& region, const QRectF& selection,
                          const QRect& hole, const QColor& veil);
    void paintSelection(QPainter& painter, const QRectF& selection, const QRegion& region);
    void paintBorder(QPainter& painter, const QRectF& selection, const QRegion& region,
                     const QColor& color);
    void paintSizeLabel(QPainter& painter, const SizeLabel& label, const QRegion& region);
    // View points (y up) to widget coordinates.
    QTransform flip() const;
    // Clips to the exposed part of viewBounds; false when none of it is exposed. Small
    // decorations are drawn once under a clip of their own part of the paint region.
    bool clipTo(QPainter& painter, const QRegion& region, const QRectF& viewBounds) const;
    // Asks to repaint only what a change of the selection or its label touched.
    void invalidateSelection();
    std::optional<selection::Footprint> footprint() const;
    QRect cornerMarkDamage(ResizeHandle corner) const;

    CursorControl* cursor_;

    QImage screenshot_;
    std::optional<QPointF> selectionStart_;
    std::optional<QRectF> selectionRect_;
    bool isSelectionFinalized_ = false;
    bool isTextSelectionMode_ = false;
    std::optional<ResizeHandle> activeHandle_;
    std::optional<QRectF> resizeStartRect_;
    std::optional<ResizeHandle> hoveredHandle_;
    // Indexed by cornerIndex().
    std::array<double, 4> handleOpacities_{targetOpacityNormal, targetOpacityNormal,
                                           targetOpacityNormal, targetOpacityNormal};
    std::array<Fade, 4> handleFades_;
    double dimmingOpacity_ = 0;
    Fade dimmingFade_;
    bool shouldShowDimming_ = false;
    AnnotationTool currentTool_ = AnnotationTool::none;
    AnnotationEditing editing_;
    class TextBox;
    std::unique_ptr<TextBox> textBox_;
    bool isToolbarAtTop_ = false;
    QPointer<SelectionToolbarSlot> toolbar_;
    QPointer<TextRegionOverlaySlot> textRegionOverlay_;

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
