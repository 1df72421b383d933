#pragma once

#include "editor/ResizeHandle.h"
#include "platform/CursorControl.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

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

} // namespace test
} // namespace karvo
