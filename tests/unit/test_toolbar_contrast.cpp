// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar's label contrast as plain functions: WCAG luminance and contrast, the ink a
// glass needs, the scheme chosen from the backdrop, and where the tooltip goes.
#include "toolbar/Backdrop.h"
#include "toolbar/ToolbarLook.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace karvo::toolbar;

namespace {

// Checks the toolbar's colour and tooltip arithmetic on small images built in memory, without
// showing a window. The ink tests take an opacity from inkOpacityFor, blend black or white into
// the glass themselves and measure the contrast again, so the result is held to an independent
// calculation. The scheme tests follow the longer path: a Backdrop goes through barGlass, then
// paintedGlass, and the painted pixels are searched for the ink they need. The tooltip tests
// compare glassArea and tooltipCenter in the bar's own coordinates, whose origin is the bar's top
// left corner. In filled(), size counts device pixels, so a scale of 2 halves the image's size in
// points.
QImage filled(QSize size, QColor color, double dpr = 1) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(dpr);
    return image;
}

TEST(ToolbarContrast, LuminanceAndRatioAsWcagDefinesThem) {
    EXPECT_DOUBLE_EQ(relativeLuminance(qRgb(0, 0, 0)), 0);
    EXPECT_NEAR(relativeLuminance(qRgb(255, 255, 255)), 1, 1e-9);
    // White over black is the largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(contrastRatio(qRgb(255, 255, 255), qRgb(0, 0, 0)), 21, 1e-9);
    // Equal colours give the smallest ratio, 1.
    EXPECT_DOUBLE_EQ(contrastRatio(qRgb(10, 20, 30), qRgb(10, 20, 30)), 1);
    // The bar as it was over a dimmed dark desktop: grey 59 on grey 122.
    EXPECT_NEAR(contrastRatio(qRgb(59, 59, 59), qRgb(122, 122, 122)), 2.6, 0.05);
    // Green weighs most, blue least.
    EXPECT_GT(relativeLuminance(qRgb(0, 255, 0)), relativeLuminance(qRgb(255, 0, 0)));
    EXPECT_GT(relativeLuminance(qRgb(255, 0, 0)), relativeLuminance(qRgb(0, 0, 255)));
}

TEST(ToolbarContrast, TheInkIsTheLeastThatReachesTheContrastOverEveryPixel) {
    struct Case {
        const char* what;
        QColor glass;
        bool isDark;
    };
    // The grey is the tight case: black on 122 reaches only about 4.9, so its ink must be nearly
    // opaque, and white on it would stay below 4.5.
    for (const Case& c : {Case{"light glass", QColor(250, 250, 250), false},
                          Case{"grey glass", QColor(122, 122, 122), false},
                          Case{"dark glass", QColor(20, 20, 24), true}}) {
        SCOPED_TRACE(c.what);
        const QImage image = filled({40, 20}, c.glass);
        const double ink = inkOpacityFor(image, {QRectF(0, 0, 40, 20)}, c.isDark, 4.5);
        // A result above 1 means that even opaque ink falls short, so the blend below has a
        // meaning only up to 1.
        ASSERT_LE(ink, 1);
        // The label's colour at an opacity: each channel moves that share of the way to white on
        // dark glass or to black on light. Light glass of 250 at 0.5 gives 250 - 125 = 125.
        const auto over = [&](double opacity) {
            const int target = c.isDark ? 255 : 0;
            const auto mix = [&](int v) { return qRound(v + (target - v) * opacity); };
            return qRgb(mix(c.glass.red()), mix(c.glass.green()), mix(c.glass.blue()));
        };
        EXPECT_GE(contrastRatio(over(ink), c.glass.rgb()), 4.5);
        // A little less ink must miss the contrast, which bounds the answer from above; without
        // this an opacity of 1 would pass for every glass here.
        EXPECT_LT(contrastRatio(over(ink - 0.02), c.glass.rgb()), 4.5) << "no more than needed";
    }
    // One pixel of the wrong kind decides: white ink cannot stand out on white.
    QImage patchy = filled({40, 20}, QColor(20, 20, 20));
    patchy.setPixel(30, 10, qRgb(255, 255, 255));
    EXPECT_GT(inkOpacityFor(patchy, {QRectF(0, 0, 40, 20)}, true, 4.5), 1);
    // The white pixel at x 30 lies beyond this area, which ends at 20, so it must not count.
    EXPECT_LE(inkOpacityFor(patchy, {QRectF(0, 0, 20, 20)}, true, 4.5), 1) << "outside the areas";
    // Areas are in device-independent pixels: at scale 2 the same points hold the patch.
    QImage scaled = filled({80, 40}, QColor(20, 20, 20), 2);
    scaled.setPixel(60, 20, qRgb(255, 255, 255));
    // Pixel (60, 20) at scale 2 is the point (30, 10), inside this area. Read as device pixels,
    // the area would end at x 40 and miss it.
    EXPECT_GT(inkOpacityFor(scaled, {QRectF(20, 0, 20, 20)}, true, 4.5), 1);
}

TEST(ToolbarContrast, OverAGlassOfManyColoursTheInkIsWhatTheNeediestPixelNeeds) {
    // Greys graded across the glass, either way round, and noise: the pixel that needs the
    // most ink sits anywhere, and the ink is for it, not for the first one read.
    struct Case {
        const char* what;
        std::function<int(int x, int y)> level;
        bool isDark;
    };
    // Repeatable noise from 0 to 60. The unsigned factors make the products unsigned, so the
    // remainder cannot be negative. With the offsets below, light glass stays within 190 to 250
    // and dark glass within 5 to 65.
    const auto noise = [](int x, int y) {
        return static_cast<int>((x * 7919u + y * 104729u) % 61);
    };
    for (const Case& c :
         {Case{"light, darkest last", [](int x, int) { return 250 - x; }, false},
          Case{"light, darkest first", [](int x, int) { return 190 + x; }, false},
          Case{"light noise", [&](int x, int y) { return 190 + noise(x, y); }, false},
          Case{"dark, lightest last", [](int x, int) { return 5 + x; }, true},
          Case{"dark, lightest first", [](int x, int) { return 65 - x; }, true},
          Case{"dark noise", [&](int x, int y) { return 5 + noise(x, y); }, true}}) {
        SCOPED_TRACE(c.what);
        QImage glass(60, 20, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < glass.height(); ++y)
            for (int x = 0; x < glass.width(); ++x) {
                const int v = c.level(x, y);
                // Blue sits 3 above the other channels, so the glass is not pure grey and a search
                // that read one channel for all three would be slightly off.
                glass.setPixel(x, y, qRgb(v, v, std::min(255, v + 3)));
            }
        const double ink = inkOpacityFor(glass, {QRectF(glass.rect())}, c.isDark, 4.5);
        ASSERT_LE(ink, 1);
        // The least contrast of the label over any pixel at `opacity`, worked out here.
        const auto least = [&](double opacity) {
            const int target = c.isDark ? 255 : 0;
            // Starts at the highest possible ratio, so the first pixel read can only keep or lower
            // it.
            double lowest = 21;
            for (int y = 0; y < glass.height(); ++y)
                for (int x = 0; x < glass.width(); ++x) {
                    const QRgb p = glass.pixel(x, y);
                    const auto mix = [&](int v) { return qRound(v + (target - v) * opacity); };
                    // Each pixel is compared with the ink blended over that same pixel, since the
                    // label is translucent and its colour changes with what lies under it.
                    lowest = std::min(
                        lowest,
                        contrastRatio(qRgb(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p))), p));
                }
            return lowest;
        };
        EXPECT_GE(least(ink), 4.5);
        // Together with the check above, this pins the ink to within 0.01 of the least that serves
        // the worst pixel.
        EXPECT_LT(least(ink - 0.01), 4.5) << "no more than the neediest pixel needs";
    }
}

TEST(ToolbarContrast, TheInkIsWhatTheWholePaintedBarNeedsAtEachScale) {
    // The ink is searched over the labels' part of the bar only: what the bar as painted
    // whole needs, over backdrops of noise, stripes, patches of light and dark, and a dark line
    // along the labels' top and left edges, where that part ends.
    struct Case {
        const char* what;
        // Gets the pixel's index in the image and its centre in points from the backdrop's corner,
        // so a pattern can follow either the pixels or the layout.
        std::function<QRgb(QPoint device, QPointF point)> pixel;
    };
    const auto grey = [](int v) { return qRgb(v, v, v); };
    // The half point puts the bar's left edge at 50.5 in the backdrop, between two pixels at scale
    // 1, so the edges' rounding is tested too.
    const QRectF bar(60.5, 90, 377, 40);
    const QRect backdropRect(10, 20, 500, 200);
    // labelRects() are relative to the bar; the shift by (50.5, 70) brings the first one into the
    // backdrop's coordinates, where the pattern is drawn.
    const QRectF pointerLabel =
        labelRects().front().translated(bar.topLeft() - backdropRect.topLeft());
    const std::vector<Case> cases{
        {"noise",
         [&](QPoint d, QPointF) {
             return grey(static_cast<int>((d.x() * 7919u ^ d.y() * 104729u) % 256));
         }},
        {"stripes", [&](QPoint d, QPointF) { return grey((d.x() / 5) % 2 ? 235 : 20); }},
        {"patches",
         [&](QPoint d, QPointF) {
             return (d.x() / 40 + d.y() / 30) % 2 ? qRgb(250, 240, 200) : qRgb(10, 30, 60);
         }},
        {"dim", [&](QPoint d, QPointF) { return grey(20 + (d.x() + d.y()) % 30); }},
        {"a dark line along the labels' edges",
         [&](QPoint, QPointF p) {
             // One point thick and running across the whole backdrop. The dark pixels lie just
             // inside the label's top and left edges, so a search that started a pixel late would
             // miss them.
             const bool onLine = (p.y() >= pointerLabel.top() && p.y() < pointerLabel.top() + 1) ||
                                 (p.x() >= pointerLabel.left() && p.x() < pointerLabel.left() + 1);
             return onLine ? grey(0) : grey(255);
         }},
    };
    for (const Case& c : cases) {
        for (double dpr : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dpr));
            // The backdrop's rectangle is in points and the image in device pixels: 500 by 200
            // becomes 750 by 300 at scale 1.5.
            Backdrop backdrop{filled((QSizeF(backdropRect.size()) * dpr).toSize(), Qt::black, dpr),
                              backdropRect};
            for (int y = 0; y < backdrop.image.height(); ++y)
                for (int x = 0; x < backdrop.image.width(); ++x)
                    backdrop.image.setPixel(
                        x, y, c.pixel(QPoint(x, y), QPointF((x + 0.5) / dpr, (y + 0.5) / dpr)));
            const BarGlass glass = barGlass(backdrop, bar.adjusted(-2, -2, 2, 40), bar);
            const QImage painted = paintedGlass(backdrop, glass.material, bar, glass.scheme);
            // The reference answer: the bar is painted whole and then searched, to be compared
            // with the ink barGlass arrived at from its smaller part.
            const double ink =
                inkOpacityFor(painted, labelRects(), glass.scheme.isDark, labelContrastAimed);
            // Compares the finished colours, so the ink and its conversion to a scheme must both
            // agree exactly.
            EXPECT_EQ(glass.scheme.secondary, schemeWithInk(glass.scheme.isDark, ink).secondary);
        }
    }
}

TEST(ToolbarContrast, TheSchemeComesFromTheBackdropUnderTheBarAlone) {
    struct Case {
        const char* what;
        QColor underBar;
        QColor around;
        bool isDark;
    };
    for (const Case& c : {Case{"white", Qt::white, Qt::black, false},
                          Case{"dimmed white", QColor(128, 128, 128), Qt::black, false},
                          Case{"dimmed dark desktop", QColor(15, 15, 18), Qt::white, true},
                          Case{"black", Qt::black, Qt::white, true}}) {
        SCOPED_TRACE(c.what);
        Backdrop backdrop{filled({600, 300}, c.around), QRect(0, 0, 600, 300)};
        const QRectF bar(100, 100, 377, 40);
        {
            // The painter lives in a scope of its own, so painting has ended before barGlass reads
            // the image.
            QPainter p(&backdrop.image);
            p.fillRect(bar, c.underBar);
        }
        // The glass area reaches 16 points to the sides and 40 above and below, into surroundings
        // of the opposite kind. A scheme taken from the whole area could be swayed by them.
        const BarGlass glass = barGlass(backdrop, bar.adjusted(-16, -40, 16, 40), bar);
        EXPECT_EQ(glass.scheme.isDark, c.isDark);
        EXPECT_FALSE(glass.material.isNull());
        // The glass as painted, with the scheme's resting ink over it.
        const QImage painted = paintedGlass(backdrop, glass.material, bar, glass.scheme);
        // The resting ink must cover at least what the minimum contrast asks for; the small
        // allowance is for the colour's alpha, which is stored less finely than a double.
        EXPECT_LE(inkOpacityFor(painted, labelRects(), c.isDark, minimumLabelContrast),
                  glass.scheme.secondary.alphaF() + 1e-6);
        EXPECT_GT(glass.scheme.primary.alphaF(), glass.scheme.secondary.alphaF());
    }
}

TEST(ToolbarTooltip, TheGlassCoversTheBarAndTheToolsTooltipsOnTheirSideAlone) {
    struct Case {
        const char* what;
        double barTop;
        bool above;
    };
    const double layerHeight = 400;
    // With the bar's top at 352 its bottom is at 392, leaving 8 points of the layer's 400, too few
    // for a tooltip; at 100 there are 260.
    for (const Case& c : {Case{"room below", 100, false}, Case{"at the bottom edge", 352, true}}) {
        SCOPED_TRACE(c.what);
        const QRectF barInLayer(50, c.barTop, 377, 40);
        const QRectF area = glassArea(barInLayer, layerHeight);
        EXPECT_TRUE(area.contains(QRectF(QPointF(0, 0), barInLayer.size())));
        for (Item item : items) {
            if (!isTool(item))
                continue;
            const QSizeF size = tooltipSize(QString::fromUtf8(info(item).keyLetter));
            const QPointF center =
                tooltipCenter(layout().buttons[index(item)], barInLayer, size, layerHeight);
            // tooltipCenter gives a middle point, so half the size is taken off to get the corner
            // before the whole tooltip is tested against the area.
            EXPECT_TRUE(
                area.contains(QRectF(center - QPointF(size.width() / 2, size.height() / 2), size)))
                << info(item).name;
        }
        // Nothing is blurred for the side no tooltip shows on.
        if (c.above) {
            // Above the bar is negative here, since the area is measured from the bar's top.
            EXPECT_LT(area.top(), -10);
            EXPECT_DOUBLE_EQ(area.bottom(), barInLayer.height());
        } else {
            EXPECT_DOUBLE_EQ(area.top(), 0);
            EXPECT_GT(area.bottom(), barInLayer.height() + 10);
        }
    }
}

TEST(ToolbarTooltip, BelowTheButtonOrAboveItWhereTheLayerEnds) {
    const QRectF button = layout().buttons[index(Item::arrow)];
    const QSizeF tip(30, 22);
    struct Case {
        const char* what;
        double barTop;
        double layerHeight;
        double centerY; // in bar coordinates
    };
    // The tip is 22 high, so it reaches 11 below its centre. Touching the limit still counts as
    // room, and one point more sends it above the button. In the last case neither side has room,
    // and it stays below.
    for (const Case& c :
         {Case{"room below", 100, 400, button.bottom() + tooltipDrop},
          Case{"exactly room below", 400 - (button.bottom() + tooltipDrop + 11 + tooltipMargin),
               400, button.bottom() + tooltipDrop},
          Case{"a point short below", 401 - (button.bottom() + tooltipDrop + 11 + tooltipMargin),
               400, button.top() - tooltipDrop},
          Case{"no room above either", 0, 50, button.bottom() + tooltipDrop}}) {
        SCOPED_TRACE(c.what);
        const QPointF center =
            tooltipCenter(button, QRectF(50, c.barTop, 377, 40), tip, c.layerHeight);
        EXPECT_DOUBLE_EQ(center.x(), button.center().x());
        EXPECT_DOUBLE_EQ(center.y(), c.centerY);
    }
}

} // namespace
