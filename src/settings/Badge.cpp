// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Badge.h"

#include <QPainter>
#include <QSvgRenderer>

namespace karvo {

Badge::Badge(const QString& symbol, const QColor& color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), color_(color) {
    setFixedSize(28, 28);
    // Drawing only: the row's label beside it says what the row is. Its symbol's file name
    // would be read out as words.
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color_;
    fill.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 28, 28), 6, 6);

    // The SVG is drawn as a mask and filled with the row's colour.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: at ratio 2 it is 32 × 32, yet still painted in 16 × 16 units.
    QImage symbol(QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
    symbol.setDevicePixelRatio(ratio);
    symbol.fill(Qt::transparent);
    {
        QPainter s(&symbol);
        QSvgRenderer(QStringLiteral(":/karvo/symbols/") + symbol_ + QStringLiteral(".svg"))
            .render(&s, QRectF(0, 0, 16, 16));
        // SourceIn keeps the fill only where the symbol has alpha. On the widget itself it would
        // also affect the square.
        s.setCompositionMode(QPainter::CompositionMode_SourceIn);
        s.fillRect(QRectF(0, 0, 16, 16), color_);
    }
    // (28 − 16) / 2 = 6 centres the symbol.
    p.drawImage(QPointF(6, 6), symbol);
}

} // namespace karvo
