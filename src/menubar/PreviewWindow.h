// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

namespace karvo {

// The capture preview beside the tray: a tray icon cannot start a drag, this window can. It
// never takes the focus; a press and a move of more than 3 points starts the file drag, a
// release within 3 points opens the tray menu at the window. A card: the capture opaque, a
// thin border, and where a compositor blends it, a soft shadow around it.
class PreviewWindow final : public QWidget {
    Q_OBJECT
public:
    // `image` the capture or a picture of it; `cardSize` in points, empty for sizeFor(image).
    explicit PreviewWindow(const QImage& image, QSize cardSize = {}, bool withShadow = false,
                           QWidget* parent = nullptr);

    // At most 200 points on its longest side, with the image's proportions.
    static QSize sizeFor(const QSize& image);
    // The card's lower right 16 points from that of the available area of the screen under
    // `pointer`.
    void placeNear(QPoint pointer);
    // The card inside the window: all of it, or less the shadow's margins.
    QRect cardRect() const;

    std::function<void(QPoint globalPosition)> onClick;
    std::function<void()> onDrag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
    QImage shown_;  // image_ at the card's size in device pixels, made at the first paint
    QImage shadow_; // null without a compositor
    QMargins margins_;
    std::optional<QPointF> pressedAt_;
};

// The capture at `pixels`, smoothly scaled and opaque: a depth-24 screen comes with an
// undefined fourth byte, which painting with a transform or an opacity would take for alpha.
// Cheap for any size of capture: a quick sampling first, then a smooth scaling.
QImage previewPicture(const QImage& image, QSize pixels);

// The drag image: the capture scaled to the preview's size at opacity 0.8.
QImage dragImage(const QImage& image, qreal devicePixelRatio);
// The tray's thumbnail: 18 points high, the image's proportions, corners rounded by 3 points.
QImage previewThumbnail(const QImage& image, qreal devicePixelRatio);

} // namespace karvo
