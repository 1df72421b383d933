#include "editor/SelectionOverlayView.h"

#include <QKeyEvent>
#include <QPainter>

namespace karvo {

SelectionOverlayView::SelectionOverlayView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void SelectionOverlayView::setScreenshot(const QImage& image) {
    screenshot_ = image;
    update();
}

void SelectionOverlayView::showTextRegions(const TextRegions&) {}

void SelectionOverlayView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The frozen image has the view's point size; drawing it at its own device pixel ratio
    // copies pixels one to one.
    painter.drawImage(event->rect(), screenshot_,
                      QRectF(QPointF(event->rect().topLeft()) * screenshot_.devicePixelRatio(),
                             QSizeF(event->rect().size()) * screenshot_.devicePixelRatio()));
}

void SelectionOverlayView::keyPressEvent(QKeyEvent* event) { event->ignore(); }

} // namespace karvo
