// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/SelectionToolbar.h"

#include "toolbar/SelectionToolbarView.h"

#include <QEvent>

namespace karvo {

// Keeps the toolbar's state and pushes it into the hosted view, while the user's choices come back
// through callbacks. Once buildContent has created the view, each flag assignment makes
// updateContent hand over a fresh snapshot of flags, colour and actions. Resize, move, show, hide
// and stacking events are passed on as well, because the view's decorations live in the parent
// widget and do not follow the bar by themselves. Before the content is built these steps are
// skipped and the state waits in the fields.
SelectionToolbar::SelectionToolbar(QWidget* parent, Scheduler& scheduler, Build build)
    : QWidget(parent), scheduler_(&scheduler) {
    setAttribute(Qt::WA_NoSystemBackground);
    if (build == Build::now)
        buildContent();
}

SelectionToolbar::~SelectionToolbar() = default;

toolbar::SelectionToolbarView* SelectionToolbar::hostingView() const {
    return hostingView_.data();
}

void SelectionToolbar::buildContent() {
    if (isBuilt_)
        return;
    isBuilt_ = true;
    // The parent widget serves as the layer for whatever is drawn outside the bar; the view itself
    // is a child of the bar.
    hostingView_ = new toolbar::SelectionToolbarView(*scheduler_, parentWidget(), this);
    hostingView_->setGeometry(rect());
    updateContent();
    // The push made while building is not counted, only the refreshes after it.
    contentUpdates_ = 0;
}

void SelectionToolbar::updateContent() {
    if (!hostingView_)
        return;
    ++contentUpdates_;
    // Every action holds the host weakly: after the host is gone a late one does nothing.
    QPointer<SelectionToolbar> self(this);
    // Takes a pointer to the member rather than its value, so the callback is looked up at the
    // click and one assigned after the last refresh still runs.
    const auto forward = [self](std::function<void()> SelectionToolbar::*callback) {
        return [self, callback] {
            if (self && (self->*callback))
                (self->*callback)();
        };
    };
    toolbar::ToolbarContent content;
    content.onCursor = forward(&SelectionToolbar::onCursor);
    content.onCopy = forward(&SelectionToolbar::onCopy);
    content.onRectangle = forward(&SelectionToolbar::onRectangle);
    content.onLine = forward(&SelectionToolbar::onLine);
    content.onArrow = forward(&SelectionToolbar::onArrow);
    content.onText = forward(&SelectionToolbar::onText);
    content.onCancel = forward(&SelectionToolbar::onClose);
    content.onColorSelected = [self](const QColor& color) {
        if (self)
            self->colorPicked(color);
    };
    content.isActive = isActive_;
    content.selectedColor = selectedColor;
    hostingView_->setContent(std::move(content));
}

void SelectionToolbar::colorPicked(const QColor& color) {
    QPointer<SelectionToolbar> self(this);
    // Recorded first, so that the callback reads the new colour here.
    selectedColor = color;
    if (onColorSelected)
        onColorSelected(color);
    // The callback may have destroyed the bar, and scheduler_ would be gone with it.
    if (!self)
        return;
    // The content shows the new colour after the current event.
    scheduler_->singleShot(0, this, [self] {
        if (self)
            self->updateContent();
    });
}

void SelectionToolbar::assign(ToolbarTool tool, bool active) {
    isActive_[static_cast<std::size_t>(tool)] = active;
    updateContent();
}

// The flags change one at a time: going from text to pointer, both are set until the last call,
// and activeTool gives none in between.
void SelectionToolbar::setActiveTool(ToolbarTool tool) {
    setCursorActive(tool == ToolbarTool::pointer);
    setRectangleActive(tool == ToolbarTool::rectangle);
    setLineActive(tool == ToolbarTool::line);
    setArrowActive(tool == ToolbarTool::arrow);
    setTextActive(tool == ToolbarTool::text);
}

std::optional<ToolbarTool> SelectionToolbar::activeTool() const {
    std::optional<ToolbarTool> tool;
    for (std::size_t i = 0; i < isActive_.size(); ++i) {
        if (!isActive_[i])
            continue;
        if (tool)
            return std::nullopt;
        tool = static_cast<ToolbarTool>(i);
    }
    return tool;
}

QSize SelectionToolbar::sizeHint() const {
    if (hostingView_)
        return hostingView_->sizeHint();
    return {150, 48};
}

bool SelectionToolbar::dismissPalette() {
    if (!hostingView_ || !hostingView_->isPaletteOpen())
        return false;
    hostingView_->setPaletteOpen(false);
    return true;
}

void SelectionToolbar::refreshBackdrop() {
    // A hidden bar can skip this, as showEvent places it anyway.
    if (hostingView_ && isVisible())
        hostingView_->place();
}

bool SelectionToolbar::event(QEvent* event) {
    // Raised above the word overlay: the shadow and tooltip go with it.
    if (event->type() == QEvent::ZOrderChange && hostingView_)
        hostingView_->restack();
    return QWidget::event(event);
}

void SelectionToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view is resized first because place measures the bar by the view's own size.
    if (hostingView_)
        hostingView_->setGeometry(rect());
    refreshBackdrop();
}

void SelectionToolbar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    refreshBackdrop();
}

void SelectionToolbar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (hostingView_) {
        hostingView_->setDecorationsVisible(true);
        hostingView_->place();
    }
}

void SelectionToolbar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Besides hiding the decorations, this closes an open palette, which stays closed when the bar
    // is shown again.
    if (hostingView_)
        hostingView_->setDecorationsVisible(false);
}

} // namespace karvo
