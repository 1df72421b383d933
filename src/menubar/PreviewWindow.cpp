// SPDX-License-Identifier: GPL-3.0-or-later
#include "menubar/PreviewWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

namespace karvo {
namespace {

// Shows a capture as a small floating card to click or drag, and makes the scaled pictures for the
// card, the drag and the tray. sizeFor sets the proportions and previewPicture makes the pixels,
// which the paint event keeps until the card's size in device pixels changes. The constructor sets
// the margins first, because the window size and the shadow depend on them. A press stores a point
// that a long enough move or the release uses up, so one press leads to onDrag or onClick, not
// both.
constexpr double dragThreshold = 3.0; // points: further than this is a drag
constexpr int screenMargin = 16;
constexpr int shadowBlur = 10;   // points around the card that the shadow fades over
constexpr int shadowOffsetY = 3; // the light comes from above
constexpr double cardRadius = 6;

// A soft dark shape under the card: drawn small and scaled up smoothly, which blurs it.
QImage cardShadow(QSize window, QRect card) {
    constexpr int shrink = 4;
    // A 200 by 200 card has a 220 by 220 window, so the shape is drawn on 55 by 55 pixels.
    QImage small(window / shrink, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read for scaling.
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        const QRectF r(QRectF(card.translated(0, shadowOffsetY)).adjusted(-2, -2, 2, 2));
        p.drawRoundedRect(
            QRectF(r.x() / shrink, r.y() / shrink, r.width() / shrink, r.height() / shrink),
            cardRadius / shrink, cardRadius / shrink);
    }
    return small.scaled(window, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// The longer side becomes 200 even for small images: 1600 by 800 and 20 by 10 both give 200 by
// 100. The shorter side is at least 1, as 5000 by 10 would otherwise round to 0.
QSize PreviewWindow::sizeFor(const QSize& image) {
    if (image.isEmpty())
        return {200, 200};
    const double a = double(image.width()) / image.height();
    if (a > 1)
        return {200, std::max(1, int(std::lround(200 / a)))};
    return {std::max(1, int(std::lround(200 * a))), 200};
}

QImage previewPicture(const QImage& image, QSize pixels) {
    if (image.isNull() || pixels.isEmpty())
        return {};
    QImage small = image;
    // Sampled down to a few times the size first: a smooth scaling reads every pixel, which
    // for a 4K capture takes longer than the main thread should.
    const QSize coarse = pixels * 4;
    // Both sides must exceed four times the target, so the fast step only ever shrinks.
    if (image.width() > coarse.width() && image.height() > coarse.height())
        small = image.scaled(coarse, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (small.size() != pixels)
        small = small.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel())
        return small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The loop needs 32-bit pixels. scanLine detaches, so writing the alpha bytes leaves `image`
    // untouched even if the data was still shared.
    small = small.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x)
            row[x] |= 0xff000000u;
    }
    return small;
}

QImage dragImage(const QImage& image, qreal dpr) {
    const QSize size = PreviewWindow::sizeFor(image.size());
    QImage out(size * dpr, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setOpacity(0.8);
    // The target is in points and the picture in device pixels: at a ratio of 1.5, 200 by 100
    // points are filled by 300 by 150 pixels, with no second scaling.
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), previewPicture(image, out.size()));
    return out;
}

QImage previewThumbnail(const QImage& image, qreal dpr) {
    const double height = 18;
    // A 1600 by 800 image becomes 36 points wide, or 72 by 36 pixels at a ratio of 2. An image
    // without height gets a square, avoiding a division by zero.
    const double width = image.height() > 0 ? height * image.width() / image.height() : height;
    const QSize pixels(std::max(1, int(std::lround(width * dpr))), int(std::lround(height * dpr)));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(dpr);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The width comes back from the rounded pixels, so the rounded corners meet the image's real
    // right edge.
    const QRectF area(0, 0, pixels.width() / dpr, height);
    clip.addRoundedRect(area, 3, 3);
    p.setClipPath(clip);
    p.drawImage(area, previewPicture(image, pixels));
    return out;
}

PreviewWindow::PreviewWindow(const QImage& image, QSize cardSize, bool withShadow, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      image_(image) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(tr("Karvo Preview"));
    if (cardSize.isEmpty())
        cardSize = sizeFor(image.size());
    if (withShadow) {
        // The shadow's margins are see-through, which only a compositor shows as such.
        setAttribute(Qt::WA_TranslucentBackground);
        // The shadow sits 3 points lower, so the margin is 7 above and 13 below.
        margins_ = QMargins(shadowBlur, shadowBlur - shadowOffsetY, shadowBlur,
                            shadowBlur + shadowOffsetY);
    }
    setFixedSize(cardSize.grownBy(margins_));
    if (withShadow)
        shadow_ = cardShadow(size(), cardRect());
    setCursor(Qt::OpenHandCursor);
}

QRect PreviewWindow::cardRect() const {
    return rect().marginsRemoved(margins_);
}

void PreviewWindow::placeNear(QPoint pointer) {
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // right() and bottom() name the last pixel inside, hence the added 1. Adding the margin back
    // measures the gap from the card, not the shadow: on a 1920 wide area a 220 wide window goes
    // to x 1694, and its card ends at 1904.
    move(area.right() + 1 - width() + margins_.right() - screenMargin,
         area.bottom() + 1 - height() + margins_.bottom() - screenMargin);
}

void PreviewWindow::paintEvent(QPaintEvent*) {
    const QRect card = cardRect();
    const QSize pixels = (QSizeF(card.size()) * devicePixelRatioF()).toSize();
    // Also catches a move to a screen with another pixel ratio.
    if (shown_.size() != pixels)
        shown_ = previewPicture(image_, pixels);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    if (shadow_.isNull()) {
        outline.addRect(QRectF(card));
    } else {
        // The shadow replaces the window's pixels, alpha included, instead of blending with what
        // was there.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, shadow_);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        outline.addRoundedRect(QRectF(card), cardRadius, cardRadius);
    }
    // The capture as it is: opaque, only the drag image is see-through.
    p.setClipPath(outline);
    p.drawImage(QRectF(card), shown_);
    p.setClipping(false);
    // A dark outer line that shows on light captures, a light inner one for dark captures.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    // Half a point inwards keeps the whole one-point line inside the card; the inner line lies
    // directly against it.
    const QRectF outer = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    const double r = shadow_.isNull() ? 0 : cardRadius;
    p.drawRoundedRect(outer, r, r);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    // One point less radius keeps the two curves parallel, and the limit keeps square corners at
    // 0.
    p.drawRoundedRect(inner, std::max(0.0, r - 1), std::max(0.0, r - 1));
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
    // The straight distance counts: 2 across and 2 down is about 2.8 and still a click, 3 and 1 is
    // about 3.2 and a drag.
    if (std::hypot(d.x(), d.y()) <= dragThreshold)
        return;
    // Cleared before the call, because onDrag may run a whole drag before it returns and later
    // events must not find the old press.
    pressedAt_.reset();
    if (onDrag)
        onDrag();
}

void PreviewWindow::mouseReleaseEvent(QMouseEvent* event) {
    // After a drag has begun no press is stored, so its release is not taken for a click.
    if (event->button() != Qt::LeftButton || !pressedAt_)
        return;
    pressedAt_.reset();
    if (onClick)
        onClick(event->globalPosition().toPoint());
}

} // namespace karvo
