/*
 * Shows a capture in a small frameless window and turns the left button into a click or a drag. A
 * press stores its position; the move that passes the threshold clears it before calling the drag
 * handler, so the later release finds nothing and does not click as well. The drag image takes its
 * size from the same function as the window, so the two match.
 */
#include "menubar/PreviewWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace karvo {
namespace {

constexpr double dragThreshold = 3.0; // points: further than this is a drag
constexpr int screenMargin = 16;

} // namespace

QSize PreviewWindow::sizeFor(const QSize& image) {
    if (image.isEmpty())
        return {200, 200};
    // 800 by 400 gives 200 by 100, and 400 by 800 gives 100 by 200. The lower limit of 1 keeps a
    // very flat image visible: 10000 by 10 would otherwise round to a height of 0.
    const double a = double(image.width()) / image.height();
    if (a > 1)
        return {200, std::max(1, int(std::lround(200 / a)))};
    return {std::max(1, int(std::lround(200 * a))), 200};
}

QImage dragImage(const QImage& image, qreal dpr) {
    const QSize size = PreviewWindow::sizeFor(image.size());
    // The buffer is in pixels, the drawing below in points: 200 by 100 points at ratio 2 makes 400
    // by 200 pixels.
    QImage out(size * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    // A new QImage holds uninitialized pixels, which would show through the translucent drawing.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(0.8);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
    return out;
}

QImage previewThumbnail(const QImage& image, qreal dpr) {
    const double height = 18;
    // An image without height gets a square; 800 by 400 gives a width of 36.
    const double width = image.height() > 0 ? height * image.width() / image.height() : height;
    const QSize pixels(std::max(1, int(std::lround(width * dpr))), int(std::lround(height * dpr)));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(dpr);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The width is taken back from the rounded pixels so that the picture reaches the right edge:
    // 100 by 70 at ratio 1 gives 25.7 points, hence 26 pixels and an area 26 wide.
    const QRectF area(0, 0, pixels.width() / dpr, height);
    clip.addRoundedRect(area, 3, 3);
    p.setClipPath(clip);
    p.drawImage(area, image);
    return out;
}

PreviewWindow::PreviewWindow(const QImage& image, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      image_(image) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Karvo Preview"));
    setFixedSize(sizeFor(image.size()));
    setCursor(Qt::OpenHandCursor);
}

void PreviewWindow::placeNear(QPoint pointer) {
    // A point outside every screen falls back to the primary one; with no screen at all the window
    // stays where it is.
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1: an area from 0 to 1919 puts a window
    // 200 wide at x = 1704.
    move(area.right() + 1 - width() - screenMargin, area.bottom() + 1 - height() - screenMargin);
}

void PreviewWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(0.8);
    p.drawImage(QRectF(rect()), image_);
}

void PreviewWindow::mousePressEvent(QMouseEvent* event) {
    // The left button only; the others do nothing here.
    if (event->button() == Qt::LeftButton)
        pressedAt_ = event->position();
}

void PreviewWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF d = event->position() - *pressedAt_;
    // Measured straight from the press, not along the path: an offset of (3, 0) is still a click,
    // (3, 1) at about 3.16 is a drag.
    if (std::hypot(d.x(), d.y()) <= dragThreshold)
        return;
    pressedAt_.reset();
    if (onDrag)
        onDrag();
}

void PreviewWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_)
        return;
    pressedAt_.reset();
    if (onClick)
        onClick(event->globalPosition().toPoint());
}

} // namespace karvo
