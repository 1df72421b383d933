// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SelectionOverlayView.h"

#include "core/CrossCursor.h"
#include "core/Geometry.h"
#include "editor/AnnotationRenderer.h"
#include "editor/SelectionGeometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace karvo {

using Change = SelectionInteraction::Change;

namespace {

// Without a default case the compiler can warn when a tool is added but not mapped here. The
// return after the switch serves a value that matches no case.
ToolbarTool toolbarTool(AnnotationTool tool) {
    switch (tool) {
    case AnnotationTool::none:
        return ToolbarTool::pointer;
    case AnnotationTool::rectangle:
        return ToolbarTool::rectangle;
    case AnnotationTool::line:
        return ToolbarTool::line;
    case AnnotationTool::arrow:
        return ToolbarTool::arrow;
    case AnnotationTool::text:
        return ToolbarTool::text;
    }
    return ToolbarTool::pointer;
}

} // namespace

SelectionOverlayView::SelectionOverlayView(QWidget* parent, CursorControl& cursor,
                                           Scheduler& scheduler)
    : QWidget(parent), cursor_(&cursor), scheduler_(&scheduler),
      textBox_(*this, cursor), handleFades_{Fade(scheduler, this), Fade(scheduler, this),
                                            Fade(scheduler, this), Fade(scheduler, this)},
      dimmingFade_(scheduler, this) {
    editing_.setTextBox(&textBox_);
    // A global shortcut types nothing into the box either.
    textBox_.ignoresKey = [this](const QKeyEvent& event) { return isReserved(event); };
    // Escape commits the text and closes the box; the next one cancels the capture.
    textBox_.onEscape = [this] {
        editing_.commitTextInput();
        repaintAnnotationDamage();
    };
    painter_.setFallbackScale(devicePixelRatioF());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

SelectionOverlayView::~SelectionOverlayView() = default;

// Repaints everything: the painter's setter returns no damage, and a new image can change any
// pixel.
void SelectionOverlayView::setScreenshot(const QImage& image) {
    painter_.setScreenshot(image);
    update();
}

// --- Coordinates -------------------------------------------------------------------------

QPointF SelectionOverlayView::toView(const QPointF& widgetPoint) const {
    return geom::fromWidget(widgetPoint, height());
}

QRect SelectionOverlayView::toWidgetRect(const QRectF& viewRect) const {
    // Rounds to the nearest pixel, which suits the geometry of a child widget. Repaint areas use
    // toAlignedRect() instead, which rounds outward so that no touched pixel is missed.
    return geom::rectToWidget(viewRect, height()).toRect();
}

// --- Mouse -------------------------------------------------------------------------------

void SelectionOverlayView::mousePressEvent(QMouseEvent* event) {
    // An ignored mouse event goes on to the parent widget, so other buttons stay available there.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(toView(event->position()), 1);
    repaintAnnotationDamage();
}

// Qt sends this event in place of the second press of a quick pair. It takes the same path as a
// press, so that a fast second click on a grip still starts a resize; the count of 2 matters to
// the annotation editing alone.
void SelectionOverlayView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(toView(event->position()), 2);
    repaintAnnotationDamage();
}

void SelectionOverlayView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = toView(event->position());
    // buttons() tells what is held during the move; button() is always NoButton for a move event.
    if (event->buttons() & Qt::LeftButton) {
        drag(p);
        repaintAnnotationDamage();
    } else {
        updateCursor(p);
    }
}

void SelectionOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // No point is passed: the rectangle stays where the last drag left it.
    release();
    repaintAnnotationDamage();
}

void SelectionOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    painter_.setFallbackScale(devicePixelRatioF());
    // The view covers its monitor: the selection stays on it.
    interaction_.setBounds(QRectF(QPointF(0, 0), QSizeF(size())));
    update(painter_.setViewSize(size()));
}

// Sets the cursor at once, without waiting for the first move inside the view.
void SelectionOverlayView::enterEvent(QEnterEvent* event) {
    updateCursor(toView(event->position()));
}

// Each stage may use up the press, so their order decides who wins where they overlap: a toolbar
// lying over the selection hides the grips below it, and an open text box comes before both grips
// and annotations.
void SelectionOverlayView::press(const QPointF& p, int clickCount) {
    // The toolbar handles its own clicks.
    if (toolbar_ &&
        geom::containsInclusive(geom::rectFromWidget(toolbar_->geometry(), height()), p))
        return;
    // With the text box open a press outside it only commits the text.
    if (editing_.pressWhileTyping(p))
        return;
    // Once a selection is finished, a press that misses its grips returns none, even outside the
    // rectangle; it goes on to the annotations and does not start a new selection.
    switch (interaction_.press(p)) {
    case Change::started:
        startDimming();
        invalidateSelection();
        return;
    case Change::resizeStarted:
        // Both come back at the end of the resize: the toolbar at once, the words when they
        // have been recognized again.
        removeToolbar();
        removeTextOverlay();
        return;
    case Change::none:
    case Change::moved:
    case Change::discarded:
    case Change::finalized:
        break;
    }
    pressAnnotations(p, clickCount);
}

void SelectionOverlayView::drag(const QPointF& p) {
    // rect() already has a value while the first selection is being dragged, so the editing is
    // asked then too and has to decline before the interaction sees the move.
    if (const auto selection = interaction_.rect(); selection && editing_.drag(p, *selection))
        return;
    // The interaction answers moved only while selecting or resizing; a drag in any other state
    // repaints nothing.
    if (interaction_.drag(p) == Change::moved)
        invalidateSelection();
}

void SelectionOverlayView::release() {
    // Same order as in drag(): whoever took the drag also gets its release.
    if (editing_.release())
        return;
    switch (interaction_.release()) {
    case Change::finalized:
        finalizeSelection();
        break;
    case Change::discarded:
        // The veil stays.
        invalidateSelection();
        break;
    case Change::none:
    case Change::started:
    case Change::resizeStarted:
    case Change::moved:
        break;
    }
}

void SelectionOverlayView::finalizeSelection() {
    // Call this only after release() returned finalized; the interaction then holds a Finalized
    // state and rect() has a value.
    const QRectF selection = *interaction_.rect();
    // Comes before the toolbar: the painter still has the rectangle of the last drag, possibly
    // mirrored, and setToolbar() works out the label's place from the painter's selection.
    invalidateSelection();
    if (captureMode == CaptureMode::normal)
        showToolbar(selection);
    // Fired last, when selection, painter and toolbar already agree, so the receiver can call back
    // into the view.
    fire(callbacks.onSelectionComplete, selection);
}

// --- Annotations -------------------------------------------------------------------------

void SelectionOverlayView::pressAnnotations(const QPointF& p, int clickCount) {
    const std::optional<QRectF> selection = interaction_.rect();
    if (!selection)
        return;
    switch (editing_.press(p, clickCount, currentTool_, *selection)) {
    case AnnotationPress::draggingAnnotation:
        // The overlay hands the drag and the release to the editor; until the next tool.
        if (textRegionOverlay_)
            textRegionOverlay_->passMouseEventsThrough = true;
        break;
    case AnnotationPress::ignored:
    case AnnotationPress::editingText:
    case AnnotationPress::toolAction:
        break;
    }
}

// Returns nothing when there is nothing to draw over the image or when rendering fails. Copy and
// save both take that as the sign to report the plain rectangle instead.
std::optional<QImage> SelectionOverlayView::renderAnnotatedSelection() const {
    const std::optional<QRectF> selection = interaction_.rect();
    if (editing_.annotations().empty() || screenshot().isNull() || !selection)
        return std::nullopt;
    QImage image = AnnotationRenderer::render(screenshot(), *selection, editing_.annotations());
    if (image.isNull())
        return std::nullopt;
    return image;
}

void SelectionOverlayView::repaintAnnotationDamage() {
    // A few rectangles along a long line or arrow rather than its bounding box, which for a
    // diagonal across the selection would be most of the screen.
    QRegion damage;
    for (const QRectF& r : editing_.takeDirtyRects()) {
        // A pixel more on each side for the antialiased edges.
        damage += geom::rectToWidget(r, height()).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (!damage.isEmpty())
        update(damage);
}

// --- Keys and commands -------------------------------------------------------------------

bool SelectionOverlayView::isReserved(const QKeyEvent& event) const {
    return reservedKeys && isReservedKey(reservedKeys(), event);
}

void SelectionOverlayView::keyPressEvent(QKeyEvent* event) {
    // A global shortcut does nothing during a capture: taken here so that no one acts on it.
    if (isReserved(*event)) {
        event->accept();
        return;
    }
    event->setAccepted(handleKey(event->key(), chordModifiers(event->modifiers())));
    repaintAnnotationDamage();
}

bool SelectionOverlayView::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    // Escape is the way out, whatever else is held.
    if (key == Qt::Key_Escape) {
        // An open palette is what the user looks at: Escape closes it, the next one cancels.
        if (toolbar_ && toolbar_->dismissPalette())
            return true;
        fire(callbacks.onCancel);
        return true;
    }
    // Every other key with exactly its modifiers: another combination may be a shortcut of
    // the desktop's or of another program's, and is not the editor's to take.
    const bool plain = modifiers == Qt::NoModifier;
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && plain) {
        // Swallowed even with nothing to delete.
        editing_.deleteSelected();
        return true;
    }
    // Ctrl stands for the other platform's Command.
    const bool command = modifiers == Qt::ControlModifier;
    const bool commandShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (command && key == Qt::Key_S) {
        saveSelection();
        return true;
    }
    if (command && key == Qt::Key_C) {
        copySelection();
        return true;
    }
    if ((key == Qt::Key_Space || key == Qt::Key_Return) && plain) {
        copySelection();
        return true;
    }
    if (!interaction_.isFinalized() || editing_.isTextInputOpen())
        return false;
    // The box has its own undo of typing; these take back whole annotation changes.
    if ((command || commandShift) && key == Qt::Key_Z) {
        if (commandShift)
            editing_.redo();
        else
            editing_.undo();
        return true;
    }
    if (command && key == Qt::Key_Y) {
        editing_.redo();
        return true;
    }
    // Tool letters in either case: alone or with Shift.
    if (!plain && modifiers != Qt::ShiftModifier)
        return false;
    switch (key) {
    case Qt::Key_V:
        selectTool(AnnotationTool::none);
        return true;
    case Qt::Key_R:
        selectTool(AnnotationTool::rectangle);
        return true;
    case Qt::Key_L:
        selectTool(AnnotationTool::line);
        return true;
    case Qt::Key_A:
        selectTool(AnnotationTool::arrow);
        return true;
    case Qt::Key_T:
        selectTool(AnnotationTool::text);
        return true;
    default:
        return false;
    }
}

// The new tool is stored first because showCurrentTool() reads it at the end. An open text box is
// committed, so typed text survives a change of tool.
void SelectionOverlayView::selectTool(AnnotationTool tool) {
    currentTool_ = tool;
    editing_.clearSelection();
    editing_.commitTextInput();
    // Toolbar buttons get here too, without passing through keyPressEvent(), so the damage is
    // collected on the spot.
    repaintAnnotationDamage();
    showCurrentTool();
}

// With the rectangle tool active, its button returns to the pointer, while the line button
// switches straight to lines.
void SelectionOverlayView::toggleTool(AnnotationTool tool) {
    if (tool == AnnotationTool::none || currentTool_ != tool) {
        selectTool(tool);
        return;
    }
    // Back to the pointer; the annotation selection and an open text box stay.
    currentTool_ = AnnotationTool::none;
    showCurrentTool();
}

void SelectionOverlayView::showCurrentTool() {
    if (toolbar_)
        toolbar_->setActiveTool(toolbarTool(currentTool_));
    // A tool draws over the words: their overlay hands it the pointer.
    if (textRegionOverlay_)
        textRegionOverlay_->passMouseEventsThrough = currentTool_ != AnnotationTool::none;
}

// The most specific content wins: selected words, then the selection with its annotations drawn
// in, then the bare rectangle for the receiver to cut out.
void SelectionOverlayView::copySelection() {
    if (textRegionOverlay_) {
        const TextRegions words = textRegionOverlay_->selectedTextRegions();
        if (!words.isEmpty()) {
            fire(callbacks.onCopySelectedText, words);
            return;
        }
    }
    const std::optional<QRectF> selection = interaction_.rect();
    if (!selection)
        return;
    if (const auto image = renderAnnotatedSelection()) {
        fire(callbacks.onCopyAnnotatedImage, *image);
        return;
    }
    // A key can arrive in the middle of a resize, when the rectangle may be mirrored; the receiver
    // gets it with positive width and height.
    fire(callbacks.onCopyImage, geom::standardized(*selection));
}

void SelectionOverlayView::saveSelection() {
    const std::optional<QRectF> selection = interaction_.rect();
    if (!selection)
        return;
    if (const auto image = renderAnnotatedSelection()) {
        fire(callbacks.onSaveAnnotatedImage, *image);
        return;
    }
    fire(callbacks.onSaveImage, geom::standardized(*selection));
}

// --- Toolbar and text overlay ------------------------------------------------------------

void SelectionOverlayView::removeToolbar() {
    // The deletion is immediate, so this must not run from inside one of the toolbar's own
    // callbacks. Without a toolbar it deletes null, which does nothing.
    delete toolbar_.data();
    toolbar_.clear();
    // The label moves back to where it goes without a toolbar.
    update(painter_.setToolbar(std::nullopt));
}

void SelectionOverlayView::removeTextOverlay() {
    delete textRegionOverlay_.data();
    textRegionOverlay_.clear();
}

void SelectionOverlayView::showToolbar(const QRectF& selection) {
    removeToolbar();

    auto* bar = new SelectionToolbar(this, *scheduler_);
    // The toolbar is a child of the view and cannot call it after it is gone.
    bar->onCursor = [this] { toggleTool(AnnotationTool::none); };
    bar->onRectangle = [this] { toggleTool(AnnotationTool::rectangle); };
    bar->onLine = [this] { toggleTool(AnnotationTool::line); };
    bar->onArrow = [this] { toggleTool(AnnotationTool::arrow); };
    bar->onText = [this] { toggleTool(AnnotationTool::text); };
    bar->onCopy = [this] { copySelection(); };
    bar->onClose = [this] { fire(callbacks.onCancel); };
    bar->onColorSelected = [this](const QColor& color) {
        editing_.setSelectedAnnotationColor(color);
    };

    // Before :: the name selection means the namespace, although the parameter has the same name.
    // The placement is worked out in view points and used twice: for the widget's geometry and by
    // the painter, to place the size label.
    const selection::ToolbarPlacement placement =
        selection::placeToolbar(selection, QSizeF(bar->sizeHint()), size());
    bar->setGeometry(toWidgetRect(placement.frame));
    bar->show();
    toolbar_ = bar;
    update(painter_.setToolbar(placement));
}

void SelectionOverlayView::showTextRegions(const TextRegions& regions) {
    const std::optional<QRectF> selection = interaction_.rect();
    if (!selection)
        return;
    // Words of a selection being resized belong to the old one.
    if (!interaction_.isFinalized() || interaction_.activeHandle())
        return;
    // One overlay at a time: a second delivery replaces the first.
    removeTextOverlay();
    auto* overlay = new TextRegionOverlayView(*cursor_, this);
    const QRectF r = geom::standardized(*selection);
    overlay->setGeometry(toWidgetRect(r));
    overlay->textRegions = regions;
    overlay->selectionBounds = QRectF(0, 0, r.width(), r.height());
    // Words found after a tool was picked must not take that tool's presses.
    overlay->passMouseEventsThrough = currentTool_ != AnnotationTool::none;
    overlay->show();
    overlay->update();
    textRegionOverlay_ = overlay;
    // Above the words, in the order they had: the toolbar, then a text box opened before the
    // words came, whose clicks and typing are its own.
    if (toolbar_)
        toolbar_->raise();
    if (QPlainTextEdit* box = textBox_.edit())
        box->raise();
}

// --- Pointer feedback --------------------------------------------------------------------

QCursor SelectionOverlayView::cursorForHandle(ResizeHandle handle) {
    // Opposite corners share a cursor because they are dragged along the same diagonal.
    switch (handle) {
    case ResizeHandle::top:
    case ResizeHandle::bottom:
        return Qt::SizeVerCursor;
    case ResizeHandle::left:
    case ResizeHandle::right:
        return Qt::SizeHorCursor;
    case ResizeHandle::topLeft:
    case ResizeHandle::bottomRight:
        return Qt::SizeFDiagCursor;
    case ResizeHandle::topRight:
    case ResizeHandle::bottomLeft:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

// Runs for hovering only, not during drags. Grips are tested first because they lie on the
// selection's edge, where the word overlay and the tools would also claim the pointer.
void SelectionOverlayView::updateCursor(const QPointF& p) {
    const std::optional<QRectF> selection = interaction_.rect();
    if (!interaction_.isFinalized() || !selection) {
        cursor_->set(crossCursor());
        return;
    }
    if (const auto handle = selection::resizeHandleAt(*selection, p)) {
        // Fades start only when the grip changes, so moving about on one grip does not restart
        // them. Going directly from one corner to another fades the first down and the second up;
        // side grips have no mark to fade.
        if (handle != hoveredHandle_) {
            if (hoveredHandle_ && isCorner(*hoveredHandle_))
                animateHandleOpacity(*hoveredHandle_, false);
            hoveredHandle_ = handle;
            if (isCorner(*handle))
                animateHandleOpacity(*handle, true);
        }
        cursor_->set(cursorForHandle(*handle));
        return;
    }
    if (hoveredHandle_) {
        hoveredHandle_.reset();
        // All corners are asked; those already at normal opacity return early from
        // animateHandleOpacity().
        for (ResizeHandle corner : cornerHandles)
            animateHandleOpacity(corner, false);
    }
    if (textRegionOverlay_ &&
        geom::containsInclusive(geom::rectFromWidget(textRegionOverlay_->geometry(), height()),
                                p) &&
        currentTool_ == AnnotationTool::none)
        return; // the text overlay sets its own
    if (currentTool_ == AnnotationTool::none || !geom::containsInclusive(*selection, p))
        cursor_->set(Qt::ArrowCursor);
    else
        cursor_->set(crossCursor());
}

bool SelectionOverlayView::isHandleFadeRunning(ResizeHandle corner) const {
    const int i = cornerIndex(corner);
    return i >= 0 && handleFades_[static_cast<std::size_t>(i)].isRunning();
}

void SelectionOverlayView::animateHandleOpacity(ResizeHandle corner, bool hovered) {
    const int i = cornerIndex(corner);
    if (i < 0)
        return;
    // Starting from the opacity shown now lets a fade turn round halfway without a jump.
    const double current = painter_.cornerOpacity(corner);
    const double target =
        hovered ? SelectionPainter::cornerOpacityHovered : SelectionPainter::cornerOpacityNormal;
    if (std::abs(current - target) < 0.01)
        return;
    // Each step repaints just the rectangle around that corner's mark, which setCornerOpacity()
    // returns.
    handleFades_[static_cast<std::size_t>(i)].start(current, target, [this, corner](double value) {
        update(painter_.setCornerOpacity(corner, value));
    });
}

// Runs once: nothing here resets the flag, so a selection begun after a discarded one finds the
// veil already there.
void SelectionOverlayView::startDimming() {
    if (shouldShowDimming_)
        return;
    shouldShowDimming_ = true;
    dimmingFade_.start(painter_.dimmingOpacity(), SelectionPainter::fullDimming,
                       [this](double value) {
                           painter_.setDimming(value);
                           update(); // the veil covers everything
                           // The toolbar's glass is made from the veiled pixels behind it.
                           if (toolbar_ && value >= SelectionPainter::fullDimming)
                               toolbar_->refreshBackdrop();
                       });
}

// --- Painting ----------------------------------------------------------------------------

void SelectionOverlayView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The region, not its bounding rectangle, is passed on, so that gaps between separate damaged
    // areas are not painted. captureMode is a plain field read at each paint; setting it does not
    // schedule one.
    painter_.paint(painter, event->region(), captureMode, editing_);
}

void SelectionOverlayView::invalidateSelection() {
    // An empty rect(), as after a discarded selection, makes the painter return the area of the
    // old decorations, which erases them.
    update(painter_.setSelection(interaction_.rect()));
}

} // namespace karvo
