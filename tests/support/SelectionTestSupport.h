// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ResizeHandle.h"
#include "platform/CursorControl.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <vector>

// Readable gtest output for the geometry types the editor tests compare.
inline void PrintTo(const QPointF& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSizeF& s, std::ostream* os) {
    *os << s.width() << " x " << s.height();
}
inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace karvo {

inline void PrintTo(ResizeHandle h, std::ostream* os) {
    *os << resizeHandleName(h);
}

namespace test {

// Remembers every cursor shape the editor sets; pushes and pops are the controller's.
class RecordingCursor final : public CursorControl {
public:
    void push(const QCursor&) override {}
    void set(const QCursor& cursor) override { shapes.push_back(cursor.shape()); }
    void pop() override {}

    std::optional<Qt::CursorShape> last() const {
        return shapes.empty() ? std::nullopt : std::optional(shapes.back());
    }
    std::vector<Qt::CursorShape> shapes;
};

// A frozen screen of `points` at `scale` whose every pixel differs from its neighbours, so
// a shifted or scaled copy shows.
inline QImage patternImage(QSize points, double scale) {
    const int w = qRound(points.width() * scale), h = qRound(points.height() * scale);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + y) % 128 + 64));
    image.setDevicePixelRatio(scale);
    return image;
}

inline int maxChannelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

} // namespace test
} // namespace karvo
