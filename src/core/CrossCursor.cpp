// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CrossCursor.h"

#include <QImageReader>
#include <QPixmap>

namespace karvo {

QCursor crossCursor() {
    // Read as PNG without guessing: a guess loads every image plugin, and they stay mapped.
    QImageReader reader(QStringLiteral(":/karvo/cross-cursor.png"), "png");
    reader.setAutoDetectImageFormat(false);
    const QPixmap pixmap = QPixmap::fromImage(reader.read());
    if (pixmap.isNull())
        return QCursor(Qt::CrossCursor);
    const double dpr = pixmap.devicePixelRatio();
    const int w = static_cast<int>(pixmap.width() / dpr);
    const int h = static_cast<int>(pixmap.height() / dpr);
    return QCursor(pixmap, w / 2, h / 2);
}

} // namespace karvo
