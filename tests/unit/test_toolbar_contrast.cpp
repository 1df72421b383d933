// The toolbar's label contrast as plain functions: WCAG luminance and contrast, the ink a
// glass needs, the scheme chosen from the backdrop, and where the tooltip goes.
#include "toolbar/Backdrop.h"
#include "toolbar/ToolbarLook.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace karvo::toolbar;

namespace {

QImage filled(QSize size, QColor color, double dpr = 1) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(dpr);
    return image;
}

TEST(ToolbarContrast, LuminanceAndRatioAsWcagDefinesThem) {
    EXPECT_DOUBLE_EQ(relativeLuminance(qRgb(0, 0, 0)), 0);
    EXPECT_NEAR(relativeLuminance(qRgb(255, 255, 255)), 1, 1e-9);
    EXPECT_NEAR(contrastRatio(qRgb(255, 255, 255), qRgb(0, 0, 0)), 21, 1e-9);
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
    for (const Case& c : {Case{"light glass", QColor(250, 250, 250), false},
                          Case{"grey glass", QColor(122, 122, 122), false},
                          Case{"dark glass", QColor(20, 20, 24), true}}) {
        SCOPED_TRACE(c.what);
        const QImage image = filled({40, 20}, c.glass);
        const double ink = inkOpacityFor(image, {QRectF(0, 0, 40, 20)}, c.isDark, 4.5);
        ASSERT_LE(ink, 1);
        const auto over = [&](double opacity) {
            const int target = c.isDark ? 255 : 0;
            const auto mix = [&](int v) { return qRound(v + (target - v) * opacity); };
            return qRgb(mix(c.glass.red()), mix(c.glass.green()), mix(c.glass.blue()));
        };
        EXPECT_GE(contrastRatio(over(ink), c.glass.rgb()), 4.5);
        EXPECT_LT(contrastRatio(over(ink - 0.02), c.glass.rgb()), 4.5) << "no more than needed";
    }
    // One pixel of the wrong kind decides: white ink cannot stand out on white.
    QImage patchy = filled({40, 20}, QColor(20, 20, 20));
    patchy.setPixel(30, 10, qRgb(255, 255, 255));
    EXPECT_GT(inkOpacityFor(patchy, {QRectF(0, 0, 40, 20)}, true, 4.5), 1);
    EXPECT_LE(inkOpacityFor(patchy, {QRectF(0, 0, 20, 20)}, true, 4.5), 1) << "outside the areas";
    // Areas are in device-independent pixels: at scale 2 the same points hold the patch.
    QImage scaled = filled({80, 40}, QColor(20, 20, 20), 2);
    scaled.setPixel(60, 20, qRgb(255, 255, 255));
    EXPECT_GT(inkOpacityFor(scaled, {QRectF(20, 0, 20, 20)}, true, 4.5), 1);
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
            QPainter p(&backdrop.image);
            p.fillRect(bar, c.underBar);
        }
        const BarGlass glass = barGlass(backdrop, bar.adjusted(-16, -40, 16, 40), bar);
        EXPECT_EQ(glass.scheme.isDark, c.isDark);
        EXPECT_FALSE(glass.material.isNull());
        // The glass as painted, with the scheme's resting ink over it.
        const QImage painted = paintedGlass(backdrop, glass.material, bar, glass.scheme);
        EXPECT_LE(inkOpacityFor(painted, labelRects(), c.isDark, minimumLabelContrast),
                  glass.scheme.secondary.alphaF() + 1e-6);
        EXPECT_GT(glass.scheme.primary.alphaF(), glass.scheme.secondary.alphaF());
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
