// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel checks of annotation drawing and of the exported image.
#include "editor/Annotation.h"
#include "editor/AnnotationColors.h"
#include "editor/AnnotationRenderer.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace karvo;

namespace {

const QColor red = systemColor::red;

std::string str(const QPointF& p) {
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
}

std::string str(const QColor& c) {
    return "rgba(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " +
           std::to_string(c.blue()) + ", " + std::to_string(c.alpha()) + ")";
}

bool isOpaque(const QColor& actual, const QColor& expected) {
    return actual.alpha() == 255 && actual.red() == expected.red() &&
           actual.green() == expected.green() && actual.blue() == expected.blue();
}

// A transparent image of width x height points at `scale`, painted the way the editor paints:
// through one flipped transform into y-up points.
class Canvas {
public:
    Canvas(double width, double height, double scale)
        : height_(height), scale_(scale),
          image_(static_cast<int>(width * scale), static_cast<int>(height * scale),
                 QImage::Format_ARGB32_Premultiplied) {
        image_.fill(Qt::transparent);
        image_.setDevicePixelRatio(scale);
    }

    void draw(const Annotation& a) {
        QPainter painter(&image_);
        painter.setTransform(QTransform(1, 0, 0, -1, 0, height_));
        a.draw(painter);
    }

    // The pixel whose lower-left corner (y up) is nearest below and left of p.
    QColor at(const QPointF& p) const {
        const int x = static_cast<int>(std::floor(p.x() * scale_));
        const int y = static_cast<int>(std::floor((height_ - p.y()) * scale_));
        return image_.pixelColor(x, y);
    }

    bool isBlank() const {
        for (int y = 0; y < image_.height(); ++y)
            for (int x = 0; x < image_.width(); ++x)
                if (qAlpha(image_.pixel(x, y)) != 0)
                    return false;
        return true;
    }

private:
    double height_;
    double scale_;
    QImage image_;
};

struct Probe {
    QPointF p;
    bool painted;
};

void checkProbes(const Canvas& canvas, const std::vector<Probe>& probes, const QColor& color) {
    for (const Probe& probe : probes) {
        const QColor c = canvas.at(probe.p);
        SCOPED_TRACE(str(probe.p) + " is " + str(c));
        if (probe.painted)
            EXPECT_TRUE(isOpaque(c, color));
        else
            EXPECT_EQ(c.alpha(), 0);
    }
}

TEST(AnnotationDrawing, ArrowHeadHasItsCornersAtHeadLengthAndThirtyDegrees) {
    // The arrow (0,0)-(100,0) shifted by (20,30): corners at about (107.0, 37.5) and
    // (107.0, 22.5), apex at (120, 30).
    Canvas canvas(140, 60, 2);
    canvas.draw(ArrowAnnotation({20, 30}, {120, 30}, red));
    checkProbes(canvas,
                {
                    {{117.0, 30.25}, true}, // just short of the tip
                    {{121.0, 30.0}, false}, // beyond the tip
                    {{108.0, 36.0}, true},  // just inside the upper corner
                    {{108.0, 24.0}, true},  // just inside the lower corner
                    {{106.0, 36.0}, false}, // behind the upper corner
                    {{106.0, 24.0}, false}, // behind the lower corner
                    {{109.0, 37.5}, false}, // above the upper side
                    {{109.0, 22.0}, false}, // below the lower side
                    {{60.0, 30.0}, true},   // shaft
                },
                red);
}

TEST(AnnotationDrawing, ArrowShaftEndsHalfAHeadBeforeTheTip) {
    // A shaft wider than the head shows where it ends: halfway into the head, at x 112.5,
    // then its round cap of radius 10.
    ArrowAnnotation arrow({20, 30}, {120, 30}, red);
    arrow.lineWidth = 20;
    Canvas canvas(140, 60, 2);
    canvas.draw(arrow);
    checkProbes(canvas,
                {
                    {{114.0, 39.0}, true},  // the cap past the shaft end
                    {{119.0, 39.0}, false}, // a shaft stroked to the tip would reach here
                    {{11.0, 30.0}, true},   // the round cap at the start
                },
                red);
}

TEST(AnnotationDrawing, RectangleIsAnOutlineEvenWhenFlat) {
    struct Row {
        const char* what;
        RectangleAnnotation rect;
        std::vector<Probe> probes;
    };
    const std::vector<Row> rows = {
        {"box",
         RectangleAnnotation({20, 20}, {80, 50}, red),
         {{{20, 35}, true}, {{50, 35}, false}}},
        {"width 0", RectangleAnnotation({50, 10}, {50, 50}, red), {{{50, 30}, true}}},
        {"height 0", RectangleAnnotation({10, 20}, {90, 20}, red), {{{50, 20}, true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Canvas canvas(100, 60, 1);
        canvas.draw(row.rect);
        checkProbes(canvas, row.probes, red);
    }
}

TEST(AnnotationDrawing, DegenerateShapesAndEmptyTextDrawNothing) {
    TextAnnotation empty({10, 50}, red, QString());
    empty.isSelected = true;
    ArrowAnnotation arrow({30, 30}, {30, 30}, red);
    arrow.isSelected = true;
    LineAnnotation line({30, 30}, {30, 30}, red);
    line.isSelected = true;
    RectangleAnnotation rect({30, 30}, {30, 30}, red);
    rect.isSelected = true;
    for (const Annotation& a : std::vector<Annotation>{arrow, line, rect, empty}) {
        SCOPED_TRACE(a.kind().index());
        Canvas canvas(60, 60, 1);
        canvas.draw(a);
        EXPECT_TRUE(canvas.isBlank());
        EXPECT_TRUE(a.bounds().isEmpty());
    }
}

// The points a selected annotation decorates, in drawing order.
std::vector<QPointF> decorationPoints(const Annotation& a) {
    if (const auto* text = a.as<TextAnnotation>()) {
        const QRectF b = text->block();
        return {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()};
    }
    std::vector<QPointF> points;
    for (const HandlePoint& h : a.handles())
        points.push_back(h.point);
    return points;
}

TEST(AnnotationDrawing, DecorationSquaresOnlyWhenSelected) {
    const std::vector<Annotation> kinds = {
        ArrowAnnotation({20, 30}, {120, 30}, red),
        LineAnnotation({20, 30}, {120, 30}, red),
        RectangleAnnotation({120, 80}, {20, 20}, red),
        TextAnnotation({20, 80}, red, QStringLiteral("Label")),
    };
    for (const Annotation& kind : kinds) {
        SCOPED_TRACE(kind.kind().index());
        const std::vector<QPointF> points = decorationPoints(kind);
        ASSERT_EQ(points.size(),
                  kind.as<TextAnnotation>() || kind.as<RectangleAnnotation>() ? 4u : 2u);
        for (bool selected : {false, true}) {
            SCOPED_TRACE(selected ? "selected" : "not selected");
            Annotation a = kind;
            a.setSelected(selected);
            Canvas canvas(140, 100, 2);
            canvas.draw(a);
            for (const QPointF& p : points) {
                SCOPED_TRACE(str(p));
                // Blue 8x8 square centred on p, its 1-point white outline straddling the edge.
                const QColor fill = canvas.at(p + QPointF(-2, 2));
                EXPECT_EQ(isOpaque(fill, systemColor::blue), selected) << str(fill);
                if (selected && !a.as<TextAnnotation>()) {
                    const QColor outline = canvas.at(p + QPointF(-4, 2));
                    EXPECT_TRUE(isOpaque(outline, systemColor::white)) << str(outline);
                }
            }
            // The decoration is part of what the editor repaints.
            if (selected) {
                for (const QPointF& p : points)
                    EXPECT_TRUE(a.bounds().contains(QRectF(p - QPointF(4.5, 4.5), QSizeF(9, 9))));
            }
        }
    }
}

TEST(AnnotationDrawing, TextHangsDownFromItsStartPoint) {
    const TextAnnotation text({20, 80}, red, QStringLiteral("HHHH"));
    const QRectF b = text.block();
    Canvas canvas(140, 100, 2);
    canvas.draw(text);
    // Some glyph pixels inside the block, none above its top or left of its start.
    bool anyInside = false;
    // In half points: device pixels at scale 2.
    for (int row = 0; row * 0.5 < b.height(); ++row)
        for (int column = 0; column * 0.5 < b.width(); ++column)
            anyInside =
                anyInside || canvas.at({b.x() + column * 0.5, b.y() + row * 0.5}).alpha() > 0;
    EXPECT_TRUE(anyInside);
    for (int column = 0; column < 280; ++column) {
        const double x = column * 0.5;
        EXPECT_EQ(canvas.at({x, 82}).alpha(), 0) << x;
    }
    for (int row = 1; row <= 200; ++row) {
        const double y = row * 0.5;
        EXPECT_EQ(canvas.at({18, y}).alpha(), 0) << y;
    }
}

// ---- Export

QImage filledScreenshot(int widthPixels, int heightPixels, double scale, const QColor& color) {
    QImage image(widthPixels, heightPixels, QImage::Format_RGB32);
    image.fill(color);
    image.setDevicePixelRatio(scale);
    return image;
}

QImage noiseScreenshot(int widthPixels, int heightPixels, double scale) {
    QImage image(widthPixels, heightPixels, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < heightPixels; ++y)
        for (int x = 0; x < widthPixels; ++x)
            image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    image.setDevicePixelRatio(scale);
    return image;
}

TEST(AnnotationExport, RendersAtTheScreenScaleWithAnnotationsShiftedByTheSelectionOrigin) {
    const QColor gray(128, 128, 128);
    const QImage screenshot = filledScreenshot(800, 600, 2, gray); // 400 x 300 points
    // Upwards from view point (150, 150): in the export from (50, 50) points, pixel (100, 100)
    // counted from the top-left corner of the 400 x 200 image.
    const std::vector<Annotation> annotations = {LineAnnotation({150, 150}, {150, 170}, red)};
    const QImage out =
        AnnotationRenderer::render(screenshot, QRectF(100, 100, 200, 100), annotations, 2);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.width(), 400);
    EXPECT_EQ(out.height(), 200);
    EXPECT_EQ(out.devicePixelRatio(), 2);
    EXPECT_TRUE(isOpaque(out.pixelColor(100, 99), red)) << str(out.pixelColor(100, 99));
    EXPECT_TRUE(isOpaque(out.pixelColor(100, 80), red));   // 10 points further up
    EXPECT_TRUE(isOpaque(out.pixelColor(100, 103), gray)); // below the round cap
    EXPECT_TRUE(isOpaque(out.pixelColor(100, 120), gray));
    EXPECT_TRUE(isOpaque(out.pixelColor(0, 0), gray));
    EXPECT_TRUE(isOpaque(out.pixelColor(399, 199), gray));
}

TEST(AnnotationExport, PixelSizeIsTruncated) {
    struct Row {
        QSizeF points;
        double scale;
        QSize pixels;
    };
    const std::vector<Row> rows = {
        {{50.7, 20.3}, 2, {101, 40}},
        {{33.5, 10}, 1.5, {50, 15}},
        {{200, 100}, 1, {200, 100}},
    };
    const QImage screenshot = filledScreenshot(400, 300, 1, Qt::gray);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.points.width()) + " at " + std::to_string(r.scale));
        const QImage out =
            AnnotationRenderer::render(screenshot, QRectF(QPointF(10, 10), r.points), {}, r.scale);
        EXPECT_EQ(out.size(), r.pixels);
        EXPECT_EQ(out.devicePixelRatio(), r.scale);
    }
}

TEST(AnnotationExport, CopiesTheScreenshotPixelsExactly) {
    // Selection (10, 20, 30, 40) of a 100 x 80 point screen; the region's top row in the
    // screenshot is (80 - 20 - 40) points from the top.
    struct Row {
        double scale;
        QRect sourcePixels;
    };
    const std::vector<Row> rows = {
        {1, QRect(10, 20, 30, 40)},
        {1.5, QRect(15, 30, 45, 60)},
        {2, QRect(20, 40, 60, 80)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scale);
        const QImage screenshot = noiseScreenshot(static_cast<int>(100 * r.scale),
                                                  static_cast<int>(80 * r.scale), r.scale);
        const QImage out = AnnotationRenderer::render(screenshot, QRectF(10, 20, 30, 40), {});
        ASSERT_EQ(out.size(), r.sourcePixels.size());
        int mismatches = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                mismatches += out.pixel(x, y) !=
                              screenshot.pixel(r.sourcePixels.x() + x, r.sourcePixels.y() + y);
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(AnnotationExport, SelectedAnnotationsAreExportedWithoutDecoration) {
    const QImage screenshot = filledScreenshot(200, 200, 1, Qt::black);
    RectangleAnnotation rect({20, 20}, {80, 80}, red);
    rect.isSelected = true;
    const std::vector<Annotation> annotations = {rect};
    const QImage out = AnnotationRenderer::render(screenshot, QRectF(0, 0, 100, 100), annotations);
    ASSERT_FALSE(out.isNull());
    // Inside the corner square (16..24 points, y up) but off the stroke: plain screen.
    EXPECT_TRUE(isOpaque(out.pixelColor(17, 100 - 17), Qt::black)) << str(out.pixelColor(17, 83));
    EXPECT_TRUE(isOpaque(out.pixelColor(20, 50), red));
    EXPECT_TRUE(annotations.front().isSelected()); // the caller's list is untouched
}

TEST(AnnotationExport, EmptySelectionsFailAndMirroredOnesRenderAsTheirStandardForm) {
    const QImage screenshot = noiseScreenshot(200, 200, 1);
    const std::vector<Annotation> annotations = {ArrowAnnotation({20, 20}, {80, 60}, red)};
    EXPECT_TRUE(
        AnnotationRenderer::render(screenshot, QRectF(10, 10, 0, 50), annotations).isNull());
    EXPECT_TRUE(
        AnnotationRenderer::render(screenshot, QRectF(10, 10, 50, 0), annotations).isNull());
    EXPECT_TRUE(
        AnnotationRenderer::render(screenshot, QRectF(10, 10, 0.2, 50), annotations, 2).isNull());
    EXPECT_TRUE(
        AnnotationRenderer::render(screenshot, QRectF(10, 10, 50, 50), annotations, 0).isNull());

    // A resize may leave a negative stored size; the user sees the mirrored region.
    const QImage standard =
        AnnotationRenderer::render(screenshot, QRectF(10, 10, 100, 80), annotations);
    const QImage mirrored =
        AnnotationRenderer::render(screenshot, QRectF(110, 90, -100, -80), annotations);
    ASSERT_FALSE(mirrored.isNull());
    EXPECT_EQ(mirrored, standard);
}

TEST(AnnotationExport, AreasOutsideTheScreenshotStayTransparent) {
    const QImage gray = filledScreenshot(100, 80, 1, Qt::gray);
    const QImage out = AnnotationRenderer::render(gray, QRectF(-10, 0, 30, 20), {});
    ASSERT_EQ(out.size(), QSize(30, 20));
    EXPECT_EQ(out.pixelColor(5, 10).alpha(), 0);
    EXPECT_TRUE(isOpaque(out.pixelColor(15, 10), Qt::gray));

    // No screenshot at all: scale 1, only the annotations.
    const std::vector<Annotation> annotations = {LineAnnotation({0, 10}, {50, 10}, red)};
    const QImage bare = AnnotationRenderer::render(QImage(), QRectF(0, 0, 50, 40), annotations);
    ASSERT_EQ(bare.size(), QSize(50, 40));
    EXPECT_EQ(bare.devicePixelRatio(), 1);
    EXPECT_TRUE(isOpaque(bare.pixelColor(25, 29), red));
    EXPECT_EQ(bare.pixelColor(25, 10).alpha(), 0);
}

// An X server of depth 24 leaves the padding byte of every frozen pixel at 0.
TEST(AnnotationExport, FrozenPixelsWithAZeroPaddingByteComeOutOpaque) {
    QImage screen(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(screen.scanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            row[x] = 0x00102030u + static_cast<QRgb>(x);
    }
    const QImage out = AnnotationRenderer::render(screen, QRectF(5, 5, 20, 10), {}, 1.0);
    ASSERT_EQ(out.size(), QSize(20, 10));
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            ASSERT_EQ(out.pixel(x, y), 0xff102030u + static_cast<QRgb>(x + 5)) << x << "," << y;
}

} // namespace
