// SPDX-License-Identifier: GPL-3.0-or-later
// The partial repaint of an annotation redraws only its cover rectangles: every pixel that
// drawing paints must lie inside them, or a drag leaves stale strokes behind.
#include "editor/Annotation.h"
#include "editor/AnnotationColors.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace karvo;

namespace {

// Draws each annotation on a transparent image, then looks up every pixel with any alpha in the
// rectangles from coverRects(). Tool, end points and selection are set before both calls, so
// drawing and cover describe the same state. The check runs one way: a cover larger than needed
// still passes.
struct Row {
    const char* name;
    AnnotationTool tool;
    QPointF start, end;
    bool selected;
};

TEST(AnnotationCover, EveryPaintedPixelLiesInsideTheCoverRectangles) {
    constexpr double width = 420, height = 320, scale = 2;
    // Paint beyond the 420 x 320 canvas is never seen, so shapes must stay inside it.
    const std::vector<Row> rows = {
        {"long diagonal arrow", AnnotationTool::arrow, {10, 10}, {410, 310}, false},
        {"long diagonal arrow, selected", AnnotationTool::arrow, {410, 10}, {10, 310}, true},
        {"steep line", AnnotationTool::line, {200, 5}, {207, 315}, false},
        {"shallow line, selected", AnnotationTool::line, {5, 150}, {415, 158}, true},
        {"short arrow", AnnotationTool::arrow, {100, 100}, {104, 103}, false},
        {"rectangle", AnnotationTool::rectangle, {30, 40}, {380, 290}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Annotation a = *Annotation::create(row.tool, row.start, systemColor::red);
        a.setEndPoint(row.end);
        a.setSelected(row.selected);

        QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(scale);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&image);
            // Flips y: point y 10 lands 310 points below the top.
            painter.setTransform(QTransform(1, 0, 0, -1, 0, height));
            a.draw(painter);
        }
        const std::vector<QRectF> cover = a.coverRects();
        ASSERT_FALSE(cover.empty());
        int painted = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                ++painted;
                // The pixel's square in y-up points must meet some cover rectangle.
                const QRectF pixel(x / scale, height - (y + 1) / scale, 1 / scale, 1 / scale);
                // Partial overlap is enough, but merely touching an edge is not. At scale 2, pixel
                // (20, 0) is the half-point square at (10, 319.5).
                const bool covered = std::any_of(cover.begin(), cover.end(), [&](const QRectF& r) {
                    return r.intersects(pixel);
                });
                if (!covered)
                    ++outside;
            }
        }
        // Without this, a drawing that painted nothing would pass.
        EXPECT_GT(painted, 0);
        EXPECT_EQ(outside, 0) << outside << " of " << painted << " painted pixels are not covered";
    }
}

} // namespace
