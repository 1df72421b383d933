// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CaptureMode.h"
#include "core/SelectionCallbacks.h"
#include "core/TextRegion.h"
#include "editor/Annotation.h"
#include "editor/AnnotationEditing.h"
#include "editor/Fade.h"
#include "editor/InPlaceTextBox.h"
#include "editor/ReservedKeys.h"
#include "editor/ResizeHandle.h"
#include "editor/SelectionInteraction.h"
#include "editor/SelectionPainter.h"
#include "platform/CursorControl.h"
#include "platform/Scheduler.h"
#include "text/TextRegionOverlayView.h"
#include "toolbar/SelectionToolbar.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QPlainTextEdit;

namespace karvo {

// The editor filling each overlay: the frozen screen image, the one selection the user drags
// out, fixes at the release and may then resize, its decorations, and the keyboard commands.
//
// A thin widget: it converts Qt's widget coordinates once into view points (origin lower left,
// y up), hands pointer events to the selection's interaction and to the annotation editing,
// tells the painter what changed and repaints what that touched, and places the toolbar, the
// word overlay and the text box. Keys it does not handle are passed on to the window.
class SelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit SelectionOverlayView(QWidget* parent = nullptr, CursorControl& cursor = systemCursor(),
                                  Scheduler& scheduler = systemScheduler());
    ~SelectionOverlayView() override;

    // The image's point size equals the view's size; its device pixel ratio is the screen's.
    void setScreenshot(const QImage& image);
    const QImage& screenshot() const { return painter_.screenshot(); }

    CaptureMode captureMode = CaptureMode::normal;
    SelectionCallbacks callbacks;
    // The global shortcuts, whose presses do nothing here; none when unset.
    ReservedKeys reservedKeys;

    // Commands.
    void showToolbar(const QRectF& selection);
    void showTextRegions(const TextRegions& regions);
    void selectTool(AnnotationTool tool);
    // A toolbar tool button: selects its tool, or goes back to the pointer when it is active;
    // the pointer's own button always selects the pointer.
    void toggleTool(AnnotationTool tool);
    void copySelection();
    void saveSelection();

    // State, for the window and for tests.
    const SelectionInteraction& interaction() const { return interaction_; }
    // What is drawn: the selection, the toolbar's place, the veil, the corner marks, the label.
    const SelectionPainter& selectionPainter() const { return painter_; }
    // The annotations, the one being drawn, the selection among them and the text box state.
    const AnnotationEditing& annotationEditing() const { return editing_; }
    AnnotationTool currentTool() const { return currentTool_; }
    std::optional<ResizeHandle> hoveredHandle() const { return hoveredHandle_; }
    bool isHandleFadeRunning(ResizeHandle corner) const;
    bool shouldShowDimming() const { return shouldShowDimming_; }
    bool isDimmingFadeRunning() const { return dimmingFade_.isRunning(); }
    // The in-place text box while it is open.
    QPlainTextEdit* textInputView() const { return textBox_.edit(); }
    SelectionToolbar* toolbar() const { return toolbar_; }
    TextRegionOverlayView* textRegionOverlay() const { return textRegionOverlay_; }

    static QCursor cursorForHandle(ResizeHandle handle);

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

    // Mouse handling in its order of decisions: the toolbar, the text box, the selection,
    // the annotations.
    void press(const QPointF& p, int clickCount);
    void drag(const QPointF& p);
    void release();
    void finalizeSelection();
    bool isReserved(const QKeyEvent& event) const;
    // Returns whether the key was taken; the others go on to the window. `modifiers` are
    // the chord's alone.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    // The toolbar's buttons and the word overlay follow currentTool_.
    void showCurrentTool();
    void removeToolbar();
    void removeTextOverlay();

    void pressAnnotations(const QPointF& p, int clickCount);
    std::optional<QImage> renderAnnotatedSelection() const;
    // Repaints only what the last annotation change touched.
    void repaintAnnotationDamage();
    // Repaints only what a change of the selection or its label touched.
    void invalidateSelection();

    // Pointer feedback.
    void updateCursor(const QPointF& p);
    void animateHandleOpacity(ResizeHandle corner, bool hovered);
    void startDimming();

    CursorControl* cursor_;
    Scheduler* scheduler_;
    SelectionInteraction interaction_;
    SelectionPainter painter_;
    AnnotationEditing editing_;
    InPlaceTextBox textBox_;
    AnnotationTool currentTool_ = AnnotationTool::none;

    std::optional<ResizeHandle> hoveredHandle_;
    // Indexed by cornerIndex().
    std::array<Fade, 4> handleFades_;
    Fade dimmingFade_;
    bool shouldShowDimming_ = false;

    QPointer<SelectionToolbar> toolbar_;
    QPointer<TextRegionOverlayView> textRegionOverlay_;
};

} // namespace karvo
