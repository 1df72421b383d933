#include "core/CrossCursor.h"

#include <QPixmap>

namespace karvo {

QCursor crossCursor() {
    const QPixmap pixmap(QStringLiteral(":/karvo/cross-cursor.png"));
    if (pixmap.isNull())
        return QCursor(Qt::CrossCursor);
    const double dpr = pixmap.devicePixelRatio();
    const int w = static_cast<int>(pixmap.width() / dpr);
    const int h = static_cast<int>(pixmap.height() / dpr);
    return QCursor(pixmap, w / 2, h / 2);
}

} // namespace karvo
