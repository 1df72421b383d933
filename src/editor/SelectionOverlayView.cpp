#include "editor/SelectionOverlayView.h"

#include "core/CrossCursor.h"
#include "core/Geometry.h"
#include "editor/AnnotationRenderer.h"
#include "editor/SelectionGeometry.h"
#include "editor/SelectionToolbarSlot.h"
#include "editor/TextRegionOverlaySlot.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStaticText>

#include <cmath>

namespace karvo {

using geom::maxX;
using geom::maxY;
using geom::minX;
using geom::minY;

namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

bool hasArea(const QRectF& r) {
    return r.width() != 0 && r.height() != 0;
}

// The in-place box text annotations are typed in: frameless, transparent, plain text in the
// annotation font, wrapping at its width.
class TextBoxEdit final : public QPlainTextEdit {
public:
    explicit TextBoxEdit(QWidget* parent) : QPlainTextEdit(parent) {
        setFrameStyle(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // No completion, capitalisation or other rewriting of what is typed.
        setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                            Qt::ImhNoTextHandles);
        document()->setDocumentMargin(0);
        setFont(annotationFont(TextAnnotation().fontSize));
    }

protected:
    // While the box has the focus every key is its own: Return breaks the line, Escape and
    // the editor's letters and commands do not reach the editor.
    void keyPressEvent(QKeyEvent* event) override {
        QPlainTextEdit::keyPressEvent(event);
        event->accept();
    }
};

} // namespace

class SelectionOverlayView::TextBox final : public AnnotationTextBox {
public:
    explicit TextBox(SelectionOverlayView& view) : view_(view) {}
    ~TextBox() override { delete edit_.data(); }

    void open(const QPointF& topLeft, const QColor& color, const QString& text,
              bool selectAll) override {
        close();
        auto* edit = new TextBoxEdit(&view_);
        QPalette palette = edit->palette();
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
            palette.setColor(role, color);
        palette.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(palette);
        edit->setPlainText(text);
        if (selectAll)
            edit->selectAll();
        else
            edit->moveCursor(QTextCursor::End);
        edit->setGeometry(
            geom::rectToWidget(AnnotationEditing::textBoxFrame(topLeft), view_.height())
                .toAlignedRect());
        edit->show();
        edit->setFocus(Qt::OtherFocusReason);
        edit_ = edit;
    }
    QString text() const override { return edit_ ? edit_->toPlainText() : QString(); }
    void close() override {
        if (!edit_)
            return;
        const bool hadFocus = edit_->hasFocus();
        delete edit_.data();
        edit_.clear();
        // Keys go back to the editor.
        if (hadFocus || !view_.focusWidget())
            view_.setFocus(Qt::OtherFocusReason);
    }
    QPlainTextEdit* edit() const { return edit_; }

private:
    SelectionOverlayView& view_;
    QPointer<QPlainTextEdit> edit_;
};

SelectionOverlayView::SelectionOverlayView(QWidget* parent, CursorControl& cursor,
                                           Scheduler& scheduler)
    : QWidget(parent), cursor_(&cursor), handleFades_{Fade(scheduler, this), Fade(scheduler, this),
                                                      Fade(scheduler, this), Fade(scheduler, this)},
      dimmingFade_(scheduler, this), textBox_(std::make_unique<TextBox>(*this)) {
    editing_.setTextBox(textBox_.get());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    labelFont_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Qt 6.4 cannot ask for tabular digits; the system sans fonts have them anyway.
    labelFont_.setPixelSize(12);
    labelFont_.setWeight(QFont::Medium);
}

SelectionOverlayView::~SelectionOverlayView() = default;

void SelectionOverlayView::setScreenshot(const QImage& image) {
    screenshot_ = image;
    veiledScreenshot_ = QImage();
    update();
}

// --- Coordinates -------------------------------------------------------------------------

QPointF SelectionOverlayView::toView(const QPointF& widgetPoint) const {
    return geom::fromWidget(widgetPoint, height());
}

QRect SelectionOverlayView::toWidgetRect(const QRectF& viewRect) const {
    return geom::rectToWidget(viewRect, height()).toRect();
}

double SelectionOverlayView::backingScale() const {
    if (!screenshot_.isNull())
        return screenshot_.devicePixelRatio();
    return devicePixelRatioF();
}

// --- Mouse -------------------------------------------------------------------------------

void SelectionOverlayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(toView(event->position()), 1);
    repaintAnnotationDamage();
}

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
    release();
    repaintAnnotationDamage();
}

void SelectionOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The flip moves with the height: the remembered damage is stale, and all is repainted.
    painted_.reset();
    invalidateSelection();
}

void SelectionOverlayView::enterEvent(QEnterEvent* event) {
    updateCursor(toView(event->position()));
}

void SelectionOverlayView::press(const QPointF& p, int clickCount) {
    // The toolbar handles its own clicks.
    if (toolbar_ &&
        geom::containsInclusive(geom::rectFromWidget(toolbar_->geometry(), height()), p))
        return;
    // With the text box open a press outside it only commits the text.
    if (editing_.pressWhileTyping(p))
        return;
    if (!isSelectionFinalized_ || !selectionRect_) {
        startSelection(p);
        return;
    }
    if (const auto handle = selection::resizeHandleAt(*selectionRect_, p)) {
        startResize(*handle, p);
        return;
    }
    pressAnnotations(p, clickCount);
}

void SelectionOverlayView::startSelection(const QPointF& p) {
    selectionStart_ = p;
    selectionRect_ = QRectF(p, QSizeF(0, 0));
    startDimming();
    invalidateSelection();
}

void SelectionOverlayView::startResize(ResizeHandle handle, const QPointF& p) {
    activeHandle_ = handle;
    resizeStartRect_ = selectionRect_;
    selectionStart_ = p;
    // Both come back at the end of the resize: the toolbar at once, the words when they have
    // been recognized again.
    removeToolbar();
    removeTextOverlay();
}

void SelectionOverlayView::drag(const QPointF& p) {
    if (selectionRect_ && editing_.drag(p, *selectionRect_))
        return;
    if (activeHandle_ && resizeStartRect_ && selectionStart_) {
        // The pointer may leave the view; the rectangle follows it.
        selectionRect_ =
            selection::resizedRect(*activeHandle_, *resizeStartRect_, p.x() - selectionStart_->x(),
                                   p.y() - selectionStart_->y());
        invalidateSelection();
        return;
    }
    if (isSelectionFinalized_ || !selectionStart_)
        return;
    selectionRect_ = selection::spannedRect(*selectionStart_, p);
    invalidateSelection();
}

void SelectionOverlayView::release() {
    if (editing_.release())
        return;
    if (!activeHandle_) {
        if (isSelectionFinalized_)
            return;
        if (selectionRect_ && selection::isLargeEnough(*selectionRect_)) {
            isSelectionFinalized_ = true;
            finalizeSelection();
        } else {
            // Too small: forget it and let the next press start again. The veil stays.
            selectionRect_.reset();
            selectionStart_.reset();
            invalidateSelection();
        }
        return;
    }
    activeHandle_.reset();
    resizeStartRect_.reset();
    selectionStart_.reset();
    if (selectionRect_ && selection::isLargeEnough(*selectionRect_)) {
        // A side dragged past the opposite one leaves a mirrored rectangle; store it in the
        // usual form so the next resize moves the side under the pointer.
        selectionRect_ = geom::standardized(*selectionRect_);
        finalizeSelection();
    }
}

void SelectionOverlayView::finalizeSelection() {
    if (captureMode == CaptureMode::normal)
        showToolbar(*selectionRect_);
    fire(callbacks.onSelectionComplete, *selectionRect_);
}

// --- Annotations -------------------------------------------------------------------------

QPlainTextEdit* SelectionOverlayView::textInputView() const {
    return textBox_->edit();
}

void SelectionOverlayView::pressAnnotations(const QPointF& p, int clickCount) {
    switch (editing_.press(p, clickCount, currentTool_, *selectionRect_)) {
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

void SelectionOverlayView::paintAnnotations(QPainter& painter, const QRegion& region) {
    std::vector<QRectF> exposed;
    exposed.reserve(static_cast<std::size_t>(region.rectCount()));
    for (const QRect& r : region)
        exposed.push_back(geom::rectFromWidget(QRectF(r), height()));
    editing_.paint(painter, *selectionRect_, exposed);
}

std::optional<QImage> SelectionOverlayView::renderAnnotatedSelection() const {
    if (editing_.annotations().empty() || screenshot_.isNull() || !selectionRect_)
        return std::nullopt;
    QImage image = AnnotationRenderer::render(screenshot_, *selectionRect_, editing_.annotations());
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

void SelectionOverlayView::keyPressEvent(QKeyEvent* event) {
    event->setAccepted(handleKey(event->key(), event->modifiers()));
    repaintAnnotationDamage();
}

bool SelectionOverlayView::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Escape) {
        fire(callbacks.onCancel);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // Swallowed even with nothing to delete.
        editing_.deleteSelected();
        return true;
    }
    // Ctrl stands for the other platform's Command. With Shift the letter is a capital, which
    // matches neither command.
    const bool command = modifiers & Qt::ControlModifier;
    const bool shifted = modifiers & Qt::ShiftModifier;
    if (command && !shifted && key == Qt::Key_S) {
        saveSelection();
        return true;
    }
    if (command && !shifted && key == Qt::Key_C) {
        copySelection();
        return true;
    }
    if (key == Qt::Key_Space || key == Qt::Key_Return) {
        copySelection();
        return true;
    }
    if (!isSelectionFinalized_ || editing_.isTextInputOpen())
        return false;
    // Tool letters in either case, whatever the modifiers.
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

void SelectionOverlayView::selectTool(AnnotationTool tool) {
    currentTool_ = tool;
    editing_.clearSelection();
    editing_.commitTextInput();
    repaintAnnotationDamage();
    if (toolbar_) {
        toolbar_->setCursorActive(tool == AnnotationTool::none);
        toolbar_->setRectangleActive(tool == AnnotationTool::rectangle);
        toolbar_->setLineActive(tool == AnnotationTool::line);
        toolbar_->setArrowActive(tool == AnnotationTool::arrow);
        toolbar_->setTextActive(tool == AnnotationTool::text);
    }
    if (textRegionOverlay_)
        textRegionOverlay_->passMouseEventsThrough = tool != AnnotationTool::none;
}

void SelectionOverlayView::toggleTool(AnnotationTool tool) {
    if (currentTool_ != tool) {
        selectTool(tool);
        return;
    }
    // Back to the pointer; the annotation selection and an open text box stay.
    currentTool_ = AnnotationTool::none;
    if (toolbar_) {
        switch (tool) {
        case AnnotationTool::rectangle:
            toolbar_->setRectangleActive(false);
            break;
        case AnnotationTool::line:
            toolbar_->setLineActive(false);
            break;
        case AnnotationTool::arrow:
            toolbar_->setArrowActive(false);
            break;
        case AnnotationTool::text:
            toolbar_->setTextActive(false);
            break;
        case AnnotationTool::none:
            break;
        }
        toolbar_->setCursorActive(true);
    }
    if (textRegionOverlay_)
        textRegionOverlay_->passMouseEventsThrough = false;
}

void SelectionOverlayView::copySelection() {
    if (textRegionOverlay_) {
        const TextRegions words = textRegionOverlay_->selectedTextRegions();
        if (!words.isEmpty()) {
            fire(callbacks.onCopySelectedText, words);
            return;
        }
    }
    if (!selectionRect_)
        return;
    if (const auto image = renderAnnotatedSelection()) {
        fire(callbacks.onCopyAnnotatedImage, *image);
        return;
    }
    fire(callbacks.onCopyImage, geom::standardized(*selectionRect_));
}

void SelectionOverlayView::saveSelection() {
    if (!selectionRect_)
        return;
    if (const auto image = renderAnnotatedSelection()) {
        fire(callbacks.onSaveAnnotatedImage, *image);
        return;
    }
    fire(callbacks.onSaveImage, geom::standardized(*selectionRect_));
}

// --- Toolbar and text overlay ------------------------------------------------------------

void SelectionOverlayView::removeToolbar() {
    delete toolbar_.data();
    toolbar_.clear();
    if (isToolbarAtTop_) {
        isToolbarAtTop_ = false;
        invalidateSelection(); // the label moves back above the selection
    }
}

void SelectionOverlayView::removeTextOverlay() {
    delete textRegionOverlay_.data();
    textRegionOverlay_.clear();
    isTextSelectionMode_ = false;
}

void SelectionOverlayView::showToolbar(const QRectF& selection) {
    removeToolbar();

    auto* bar = new SelectionToolbarSlot(this);
    QPointer<SelectionOverlayView> self(this);
    bar->onCopy = [self] {
        if (self)
            self->copySelection();
    };
    bar->onClose = [self] {
        if (self)
            fire(self->callbacks.onCancel);
    };
    bar->onCursor = [self] {
        if (self)
            self->selectTool(AnnotationTool::none);
    };
    bar->onRectangle = [self] {
        if (self)
            self->toggleTool(AnnotationTool::rectangle);
    };
    bar->onLine = [self] {
        if (self)
            self->toggleTool(AnnotationTool::line);
    };
    bar->onArrow = [self] {
        if (self)
            self->toggleTool(AnnotationTool::arrow);
    };
    bar->onText = [self] {
        if (self)
            self->toggleTool(AnnotationTool::text);
    };
    bar->onColorSelected = [self](const QColor& color) {
        if (self)
            self->editing_.setSelectedAnnotationColor(color);
    };

    const selection::ToolbarPlacement placement =
        selection::placeToolbar(selection, selection::defaultToolbarSize, size());
    isToolbarAtTop_ = placement.isAtTop;
    bar->setGeometry(toWidgetRect(placement.frame));
    bar->show();
    toolbar_ = bar;
    // The label's place depends on where the toolbar went.
    invalidateSelection();
}

void SelectionOverlayView::showTextRegions(const TextRegions& regions) {
    if (!selectionRect_)
        return;
    // One overlay at a time: a second delivery replaces the first.
    removeTextOverlay();
    isTextSelectionMode_ = true;
    auto* overlay = new TextRegionOverlaySlot(this);
    const QRectF r = geom::standardized(*selectionRect_);
    overlay->setGeometry(toWidgetRect(r));
    overlay->textRegions = regions;
    overlay->selectionBounds = QRectF(0, 0, r.width(), r.height());
    overlay->show();
    overlay->update();
    textRegionOverlay_ = overlay;
    if (toolbar_)
        toolbar_->raise();
}

// --- Pointer feedback --------------------------------------------------------------------

QCursor SelectionOverlayView::cursorForHandle(ResizeHandle handle) {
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

void SelectionOverlayView::updateCursor(const QPointF& p) {
    if (!isSelectionFinalized_ || !selectionRect_) {
        cursor_->set(crossCursor());
        return;
    }
    if (const auto handle = selection::resizeHandleAt(*selectionRect_, p)) {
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
        for (ResizeHandle corner : cornerHandles)
            animateHandleOpacity(corner, false);
    }
    if (isTextSelectionMode_ && textRegionOverlay_ &&
        geom::containsInclusive(geom::rectFromWidget(textRegionOverlay_->geometry(), height()),
                                p) &&
        currentTool_ == AnnotationTool::none)
        return; // the text overlay sets its own
    if (currentTool_ == AnnotationTool::none || !geom::containsInclusive(*selectionRect_, p))
        cursor_->set(Qt::ArrowCursor);
    else
        cursor_->set(crossCursor());
}

double SelectionOverlayView::handleOpacity(ResizeHandle corner) const {
    const int i = cornerIndex(corner);
    return i < 0 ? targetOpacityNormal : handleOpacities_[static_cast<std::size_t>(i)];
}

bool SelectionOverlayView::isHandleFadeRunning(ResizeHandle corner) const {
    const int i = cornerIndex(corner);
    return i >= 0 && handleFades_[static_cast<std::size_t>(i)].isRunning();
}

void SelectionOverlayView::animateHandleOpacity(ResizeHandle corner, bool hovered) {
    const int i = cornerIndex(corner);
    if (i < 0)
        return;
    const auto index = static_cast<std::size_t>(i);
    const double current = handleOpacities_[index];
    const double target = hovered ? targetOpacityHovered : targetOpacityNormal;
    if (std::abs(current - target) < 0.01)
        return;
    handleFades_[index].start(current, target, [this, index, corner](double value) {
        handleOpacities_[index] = value;
        update(cornerMarkDamage(corner));
    });
}

void SelectionOverlayView::startDimming() {
    if (shouldShowDimming_)
        return;
    shouldShowDimming_ = true;
    dimmingFade_.start(dimmingOpacity_, fullDimming, [this](double value) {
        dimmingOpacity_ = value;
        update(); // the veil covers everything
    });
}

// --- Painting ----------------------------------------------------------------------------

QColor SelectionOverlayView::modeColor(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::normal:
        return Qt::white;
    case CaptureMode::copyImage:
        return QColor(0, 122, 255); // system blue
    case CaptureMode::copyText:
        return QColor(255, 149, 0); // system orange
    }
    return Qt::white;
}

std::optional<SelectionOverlayView::SizeLabel> SelectionOverlayView::sizeLabel() const {
    if (!selectionRect_ || !hasArea(*selectionRect_))
        return std::nullopt;
    SizeLabel label;
    label.text = selection::sizeLabelText(*selectionRect_, backingScale());
    if (label.text != labelSizeText_) {
        labelSizeText_ = label.text;
        labelTextSize_ = QFontMetricsF(labelFont_).size(Qt::TextSingleLine, label.text);
    }
    const QSizeF textSize = labelTextSize_;
    const QSizeF box(textSize.width() + 12, textSize.height() + 6);
    const QPointF origin =
        selection::sizeLabelOrigin(*selectionRect_, box, size(), isToolbarAtTop_);
    label.box = QRectF(origin, box);
    label.textRect = QRectF(origin + QPointF(6, 3), textSize);
    return label;
}

void SelectionOverlayView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    const bool hasSelection = selectionRect_ && hasArea(*selectionRect_);
    const QRectF selection = hasSelection ? geom::standardized(*selectionRect_) : QRectF();

    // The image and the veil are pixel layers, painted in widget coordinates.
    paintPixels(painter, region, hasSelection ? geom::rectToWidget(selection, height()) : QRectF());
    if (!hasSelection)
        return;

    // From here on the painter works in view points, y up.
    painter.setTransform(flip());
    painter.setRenderHint(QPainter::Antialiasing);
    paintSelection(painter, selection, region);
    if (const auto label = sizeLabel())
        paintSizeLabel(painter, *label, region);

    painter.setClipping(false);
    painter.setClipRect(selection);
    paintAnnotations(painter, region);
}

// Every blit and fill below runs under a clip of one rectangle: Qt's raster engine keeps its
// fast paths (a one-to-one copy of a scale-2 image, plain fills) only for a rectangular clip,
// not for the paint event's region.
void SelectionOverlayView::blit(QPainter& painter, const QImage& image, const QRect& r) {
    painter.setClipRect(r);
    if (image.isNull()) {
        painter.fillRect(r, Qt::black);
        return;
    }
    // The image has the view's point size: matching source pixels copy one to one.
    const double dpr = image.devicePixelRatio();
    painter.drawImage(QRectF(r), image, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

void SelectionOverlayView::paintPixels(QPainter& painter, const QRegion& region,
                                       const QRectF& selection) {
    const QRect hole = selection.isEmpty() ? QRect() : selection.toAlignedRect();
    if (dimmingOpacity_ <= 0) {
        for (const QRect& r : region)
            blit(painter, screenshot_, r);
        return;
    }
    const QColor veil = withAlpha(Qt::black, dimmingOpacity_);
    // At its final strength the veil never changes again: copy from a veiled image made once
    // instead of blending over every repaint.
    const bool isVeilFinal = dimmingOpacity_ >= fullDimming && !screenshot_.isNull();
    if (isVeilFinal && veiledScreenshot_.isNull()) {
        veiledScreenshot_ = screenshot_.copy();
        QPainter dim(&veiledScreenshot_);
        dim.fillRect(QRect(QPoint(0, 0), veiledScreenshot_.size()), veil);
    }
    for (const QRect& r : region - QRegion(hole)) {
        if (isVeilFinal) {
            blit(painter, veiledScreenshot_, r);
        } else {
            blit(painter, screenshot_, r);
            painter.fillRect(r, veil);
        }
    }
    if (hole.isEmpty())
        return;
    for (const QRect& r : region& hole)
        blit(painter, screenshot_, r);
    paintVeilCorners(painter, region, selection, hole, veil);
}

void SelectionOverlayView::paintVeilCorners(QPainter& painter, const QRegion& region,
                                            const QRectF& selection, const QRect& hole,
                                            const QColor& veil) {
    // The selection is uncovered with rounded corners: a little of each corner square stays
    // veiled. Where its straight edges fall between pixels the border covers them.
    const double radius = selection::selectionCornerRadius;
    const int side = static_cast<int>(std::ceil(radius)) + 1;
    QRegion squares;
    squares += QRect(hole.left(), hole.top(), side, side);
    squares += QRect(hole.right() - side + 1, hole.top(), side, side);
    squares += QRect(hole.left(), hole.bottom() - side + 1, side, side);
    squares += QRect(hole.right() - side + 1, hole.bottom() - side + 1, side, side);
    const QRegion exposed = squares & hole & region;
    if (exposed.isEmpty())
        return;
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(hole);
    outside.addRoundedRect(selection, radius, radius);
    painter.setClipRegion(exposed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outside, veil);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

QTransform SelectionOverlayView::flip() const {
    return QTransform(1, 0, 0, -1, 0, height());
}

bool SelectionOverlayView::clipTo(QPainter& painter, const QRegion& region,
                                  const QRectF& viewBounds) const {
    const QRect bounds =
        geom::rectToWidget(viewBounds, height()).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRegion part = region & bounds;
    if (part.isEmpty())
        return false;
    // Clips are given in widget coordinates.
    painter.resetTransform();
    if (part.rectCount() == 1)
        painter.setClipRect(part.boundingRect());
    else
        painter.setClipRegion(part);
    painter.setTransform(flip());
    return true;
}

void SelectionOverlayView::paintSelection(QPainter& painter, const QRectF& selection,
                                          const QRegion& region) {
    const QColor color = modeColor(captureMode);
    paintBorder(painter, selection, region, color);
    if (captureMode != CaptureMode::normal)
        return;
    for (ResizeHandle corner : {ResizeHandle::bottomLeft, ResizeHandle::bottomRight,
                                ResizeHandle::topLeft, ResizeHandle::topRight}) {
        const QPainterPath mark = selection::cornerMarkPath(corner, selection);
        const double w = selection::cornerMarkWidth;
        if (!clipTo(painter, region, mark.boundingRect().adjusted(-w, -w, w, w)))
            continue;
        QPen pen(withAlpha(color, handleOpacity(corner)), w);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawPath(mark);
    }
}

void SelectionOverlayView::paintBorder(QPainter& painter, const QRectF& selection,
                                       const QRegion& region, const QColor& color) {
    const double radius = selection::selectionCornerRadius;
    const double half = selection::borderWidth / 2;
    QPen pen(color, selection::borderWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setBrush(Qt::NoBrush);
    if (selection.width() < 2 * radius + 2 || selection.height() < 2 * radius + 2) {
        if (clipTo(painter, region, selection.adjusted(-half, -half, half, half))) {
            painter.setPen(pen);
            painter.drawRoundedRect(selection, radius, radius);
        }
        return;
    }
    // A stroke costs its whole length to rasterize however little of it is exposed, so the
    // rounded rectangle is drawn as four straight bands and four corner arcs, each only where
    // it is exposed. The arcs overlap the bands by a point, which leaves no seam.
    const double x0 = selection.left(), x1 = selection.right();
    const double y0 = selection.top(), y1 = selection.bottom(); // y up: top() is the minimum
    const double w = selection.width(), h = selection.height();
    const QRectF bands[] = {
        {x0 - half, y0 + radius, 2 * half, h - 2 * radius},
        {x1 - half, y0 + radius, 2 * half, h - 2 * radius},
        {x0 + radius, y0 - half, w - 2 * radius, 2 * half},
        {x0 + radius, y1 - half, w - 2 * radius, 2 * half},
    };
    for (const QRectF& band : bands) {
        if (clipTo(painter, region, band))
            painter.fillRect(band, color);
    }
    // Quarter circles as cubic curves, from the vertical side round to the horizontal one.
    constexpr double kappa = 0.5522847498;
    struct Corner {
        QPointF c, u, v; // corner, unit vectors along its vertical and horizontal sides
    };
    const Corner corners[] = {
        {{x0, y0}, {0, 1}, {1, 0}},
        {{x1, y0}, {0, 1}, {-1, 0}},
        {{x0, y1}, {0, -1}, {1, 0}},
        {{x1, y1}, {0, -1}, {-1, 0}},
    };
    painter.setPen(pen);
    for (const Corner& k : corners) {
        const QRectF box = QRectF(k.c, k.c + (radius + 1) * (k.u + k.v)).normalized();
        if (!clipTo(painter, region, box.adjusted(-half, -half, half, half)))
            continue;
        QPainterPath arc;
        arc.moveTo(k.c + (radius + 1) * k.u);
        arc.lineTo(k.c + radius * k.u);
        arc.cubicTo(k.c + radius * (1 - kappa) * k.u, k.c + radius * (1 - kappa) * k.v,
                    k.c + radius * k.v);
        arc.lineTo(k.c + (radius + 1) * k.v);
        painter.drawPath(arc);
    }
}

void SelectionOverlayView::paintSizeLabel(QPainter& painter, const SizeLabel& label,
                                          const QRegion& region) {
    if (!clipTo(painter, region, label.box))
        return;
    painter.setPen(QPen(withAlpha(Qt::white, 0.5), 1.0));
    painter.setBrush(withAlpha(Qt::white, 0.3));
    painter.drawRoundedRect(label.box, 6, 6);

    // Text is drawn upright: back to widget coordinates for it.
    if (labelText_.text() != label.text) {
        labelText_.setText(label.text);
        labelText_.setTextFormat(Qt::PlainText);
        labelText_.prepare(QTransform(), labelFont_);
    }
    painter.resetTransform();
    painter.setFont(labelFont_);
    painter.setPen(Qt::white);
    painter.drawStaticText(geom::rectToWidget(label.textRect, height()).topLeft(), labelText_);
    painter.setTransform(flip());
}

// --- Damage ------------------------------------------------------------------------------

std::optional<selection::Footprint> SelectionOverlayView::footprint() const {
    if (!selectionRect_ || !hasArea(*selectionRect_))
        return std::nullopt;
    selection::Footprint f;
    f.selection = geom::rectToWidget(*selectionRect_, height());
    if (const auto label = sizeLabel()) {
        f.labelBox = geom::rectToWidget(label->box, height());
        f.labelText = label->text;
    }
    return f;
}

void SelectionOverlayView::invalidateSelection() {
    const auto now = footprint();
    update(selection::damage(painted_, now));
    painted_ = now;
}

QRect SelectionOverlayView::cornerMarkDamage(ResizeHandle corner) const {
    if (!selectionRect_)
        return {};
    const QRectF mark = selection::cornerMarkPath(corner, *selectionRect_).boundingRect();
    return geom::rectToWidget(mark, height()).toAlignedRect().adjusted(-3, -3, 3, 3);
}

} // namespace karvo
