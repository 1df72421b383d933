// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar's pixels, read from the shown layer: the active capsule and the hover circle,
// the selected swatch's ring, the tooltip's place, and the glass made from the pixels behind.
#include "support/ToolbarTestSupport.h"

#include "toolbar/ColorPalette.h"
#include "toolbar/ToolbarUnderlay.h"

#include <gtest/gtest.h>

#include <QLinearGradient>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

using namespace karvo;
using namespace karvo::toolbar;

namespace {

int difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The bounding box of the pixels that differ by more than `threshold` within `area`.
QRect changed(const QImage& a, const QImage& b, const QRect& area, int threshold) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (difference(a.pixel(x, y), b.pixel(x, y)) > threshold)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The bounding box of the pixels of `b` lighter than in `a` by more than `threshold`.
QRect lightened(const QImage& a, const QImage& b, const QRect& area, int threshold) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(b.pixel(x, y)) - qGray(a.pixel(x, y)) > threshold)
                box |= QRect(x, y, 1, 1);
    return box;
}

// WCAG relative luminance, worked out here rather than taken from the code under test.
double luminance(QRgb c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

class ToolbarPaintTest : public ::testing::Test, protected karvo::test::ToolbarFixture {};

TEST_F(ToolbarPaintTest, TheActiveCapsuleIs44By32BehindTheActiveButtonHoveredOrNot) {
    // Over a dark backdrop the capsule's white layers stand out and its faint shadow does not.
    layer.paintBackdrop = [](QPainter& p, const QRect& r) { p.fillRect(r, QColor(40, 40, 40)); };
    createToolbar();
    const QRect frame = frameInLayer(Item::line);
    const QRect around = frame.adjusted(-12, -6, 12, 6);
    // The line's icon is the same in both; only its capsule differs.
    bar->setActiveTool(ToolbarTool::pointer);
    settle();
    const QImage inactive = shot();
    bar->setActiveTool(ToolbarTool::line);
    settle();
    const QImage active = shot();
    // The capsule's layers are white: it lightens by 10 and more; its shadow only darkens,
    // and the antialiased fringe of its outline lightens the dark glass by 7 at most.
    QRect capsule = lightened(inactive, active, around, 8);
    EXPECT_NEAR(capsule.width(), 44, 1.5);
    EXPECT_NEAR(capsule.height(), 32, 1.5);
    EXPECT_NEAR(QRectF(capsule).center().x(), QRectF(frame).center().x(), 1);
    EXPECT_NEAR(QRectF(capsule).center().y(), QRectF(frame).center().y(), 1);

    hover(Item::line);
    settle();
    EXPECT_TRUE(changed(active, shot(), around, 0).isEmpty())
        << "hovering the active button shows no circle over its capsule";
}

TEST_F(ToolbarPaintTest, OnlyInactiveButtonsShowTheHoverCircle) {
    for (Item item : {Item::rectangle, Item::color, Item::copy, Item::close}) {
        SCOPED_TRACE(info(item).name);
        moveTo({700, 350});
        settle();
        const QImage plain = shot();
        const QRect frame = frameInLayer(item);
        hover(item);
        settle();
        const QImage hovered = shot();
        // A point of the circle outside the label: 15 right of the centre.
        const QPoint ring = frame.center() + QPoint(15, 0);
        EXPECT_GE(difference(plain.pixel(ring), hovered.pixel(ring)), 3);
        // The circle is 32 across; the 44-wide capsule never shows.
        const QRect circle = changed(plain, hovered, frame.adjusted(-10, -6, 10, 6), 2);
        EXPECT_LE(circle.width(), 33);
    }
    // Copy, close and colour never take the active look.
    for (Item item : {Item::color, Item::copy, Item::close}) {
        button(item)->setActive(true);
        EXPECT_FALSE(button(item)->isActive());
    }
}

TEST_F(ToolbarPaintTest, APressedButtonIsDrawnSmaller) {
    layer.paintBackdrop = [](QPainter& p, const QRect& r) { p.fillRect(r, QColor(40, 40, 40)); };
    createToolbar();
    const QRect frame = frameInLayer(Item::pointer);
    const QRect around = frame.adjusted(-12, -6, 12, 6);
    bar->setActiveTool(ToolbarTool::rectangle);
    settle();
    const QImage without = shot();
    bar->setActiveTool(ToolbarTool::pointer);
    settle();
    const QImage full = shot();
    QTest::mousePress(button(Item::pointer), Qt::LeftButton);
    const QImage pressed = shot();
    QTest::mouseRelease(button(Item::pointer), Qt::LeftButton);
    const int fullWidth = lightened(without, full, around, 6).width();
    const int pressedWidth = lightened(without, pressed, around, 6).width();
    EXPECT_NEAR(pressedWidth, fullWidth * 0.92, 1.5);
    EXPECT_EQ(changed(full, shot(), around, 0), QRect()) << "back to full size";
}

TEST_F(ToolbarPaintTest, TheSelectedSwatchAloneHasTheWhiteRing) {
    layer.paintBackdrop = [](QPainter& p, const QRect& r) { p.fillRect(r, QColor(40, 40, 40)); };
    struct Case {
        const char* what;
        QColor current;
        int selected; // -1: none
    };
    for (const Case& c : {Case{"blue", QColor(0, 122, 255), 4}, Case{"red", QColor(255, 59, 48), 0},
                          Case{"not in the palette", QColor(10, 200, 200), -1}}) {
        SCOPED_TRACE(c.what);
        createToolbar();
        bar->selectedColor = c.current;
        bar->updateContent();
        click(Item::color);
        settle();
        ColorPalettePopover* palette = view()->colorPalette();
        const QImage image = shot();
        for (int i = 0; i < 8; ++i) {
            // Just outside the 24-wide swatch, inside the 2.5-wide ring stroked on its edge.
            const QPoint centre = palette->swatch(static_cast<std::size_t>(i))
                                      ->geometry()
                                      .translated(palette->pos())
                                      .center();
            const QRgb ring = image.pixel(centre + QPoint(13, 0));
            const bool white = qRed(ring) > 200 && qGreen(ring) > 200 && qBlue(ring) > 200;
            EXPECT_EQ(white, i == c.selected) << "swatch " << i << std::hex << " " << ring;
        }
    }
}

TEST_F(ToolbarPaintTest, TheTooltipHangsUnderTheButtonOutsideTheBarOrAboveItAtTheBottomEdge) {
    layer.paintBackdrop = [](QPainter& p, const QRect& r) { p.fillRect(r, QColor(30, 30, 30)); };
    struct Case {
        const char* what;
        int barTop; // the layer is 400 high
        bool above;
    };
    for (const Case& c : {Case{"room below", 100, false}, Case{"at the bottom edge", 352, true}}) {
        SCOPED_TRACE(c.what);
        createToolbar();
        bar->move(barOrigin.x(), c.barTop);
        moveTo({700, 5});
        settle();
        const QImage none = shot();
        hover(Item::arrow);
        settle();
        const QImage shown = shot();
        const QRect frame = button(Item::arrow)->geometry().translated(bar->pos());
        const QRect barRect = bar->geometry();
        const QRect outside =
            c.above ? QRect(frame.left() - 20, barRect.top() - 40, frame.width() + 40, 40)
                    : QRect(frame.left() - 20, barRect.bottom() + 1, frame.width() + 40, 40);
        const QRect tip = changed(none, shown, outside & layer.rect(), 20);
        ASSERT_FALSE(tip.isEmpty()) << "nothing shows outside the bar";
        EXPECT_NEAR(QRectF(tip).center().x(), QRectF(frame).center().x(), 1);
        EXPECT_NEAR(QRectF(tip).center().y(), c.above ? frame.top() - 22 : frame.top() + 28 + 22,
                    1.5);
        EXPECT_GT(tip.width(), 24) << "12 of padding on each side of the letter";
        EXPECT_GT(tip.height(), 16) << "whole, not cut at the layer's edge";
        moveTo({700, 5});
        settle();
    }
}

// The contrast of the resting labels against the glass, measured in the painted bar: the mean
// luminance of each label's solid pixels against that of the glass around them in its box.
TEST_F(ToolbarPaintTest, RestingLabelsStandOutFromTheGlassOverLightAndDarkBackdrops) {
    using Paint = std::function<void(QPainter&, const QRect&)>;
    const Paint darkDesktop = [](QPainter& p, const QRect& r) {
        p.fillRect(r, QColor(30, 31, 36));
        p.fillRect(QRect(60, 80, 500, 120), QColor(52, 54, 62)); // a window
        for (int i = 0; i < 6; ++i)                              // its light text
            p.fillRect(QRect(80, 92 + 14 * i, 420 - 40 * (i % 3), 5), QColor(210, 212, 220));
    };
    const Paint brightPhoto = [](QPainter& p, const QRect& r) {
        QLinearGradient sky(0, 0, 0, 400);
        sky.setColorAt(0, QColor(120, 190, 250));
        sky.setColorAt(1, QColor(245, 250, 255));
        p.fillRect(r, sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 214, 60));
        p.drawEllipse(QPointF(190, 110), 45, 45); // the sun, behind the tools
        p.setBrush(QColor(90, 170, 70));
        p.drawEllipse(QRectF(300, 105, 400, 200)); // a green hill under copy and close
        p.setBrush(QColor(200, 60, 50));
        p.drawRect(QRectF(120, 112, 30, 20)); // a red roof
    };
    struct Case {
        const char* what;
        Paint screen;
        bool veiled;                // under the editor's veil: black at half opacity
        std::optional<bool> isDark; // none: either, so long as the labels stand out
    };
    const Paint white = [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::white); };
    const Paint grey = [](QPainter& p, const QRect& r) { p.fillRect(r, QColor(128, 128, 128)); };
    const Paint black = [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::black); };
    const std::vector<Case> cases{
        {"white", white, false, false},
        {"mid grey", grey, false, false},
        {"black", black, false, true},
        {"dimmed dark desktop", darkDesktop, true, true},
        {"bright photo", brightPhoto, false, false},
        {"dimmed bright photo", brightPhoto, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer.paintBackdrop = [&c](QPainter& p, const QRect& r) {
            c.screen(p, r);
            if (c.veiled)
                p.fillRect(r, QColor(0, 0, 0, 128));
        };
        createToolbar();
        moveTo({700, 380});
        settle();
        const bool isDark = view()->scheme().isDark;
        if (c.isDark) {
            EXPECT_EQ(isDark, *c.isDark);
        }
        const QImage image = shot();
        const double dpr = layer.devicePixelRatioF();
        for (Item item :
             {Item::rectangle, Item::line, Item::arrow, Item::text, Item::copy, Item::close}) {
            const ItemInfo& i = info(item);
            const double box = i.iconSize + 2;
            const QImage mask = iconMask(QLatin1String(i.symbol), box, dpr);
            const QPointF corner = QRectF(frameInLayer(item)).center() - QPointF(box / 2, box / 2);
            const QPoint origin = (corner * dpr).toPoint();
            double ink = 0, glass = 0;
            int inkCount = 0, glassCount = 0;
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x) {
                    const int alpha = qAlpha(mask.pixel(x, y));
                    const double l = luminance(image.pixel(origin + QPoint(x, y)));
                    if (alpha >= 250)
                        ink += l, ++inkCount;
                    else if (alpha == 0)
                        glass += l, ++glassCount;
                }
            ASSERT_GT(inkCount, 0);
            ASSERT_GT(glassCount, 0);
            ink /= inkCount;
            glass /= glassCount;
            const double ratio = (std::max(ink, glass) + 0.05) / (std::min(ink, glass) + 0.05);
            EXPECT_GE(ratio, 4.5) << i.name << ": label " << ink << " on glass " << glass;
            EXPECT_EQ(ink > glass, isDark) << i.name << ": light labels on dark glass";
        }
    }
}

TEST_F(ToolbarPaintTest, TheGlassIsTheBlurredBackdropInsideTheCapsuleOnly) {
    // Vertical stripes, 3 pixels black and 3 white: a blur of several points evens them out.
    layer.paintBackdrop = [](QPainter& p, const QRect& r) {
        for (int x = r.left(); x <= r.right(); ++x)
            p.fillRect(QRect(x, r.top(), 1, r.height()), (x / 3) % 2 ? Qt::white : Qt::black);
    };
    createToolbar();
    const QImage image = shot();
    const QRect barRect = bar->geometry();
    // Inside, in the gap between two buttons: almost flat.
    const int y = barRect.center().y();
    const int x0 = frameInLayer(Item::arrow).right() + 4;
    int lo = 255, hi = 0;
    for (int x = x0; x < x0 + 6; ++x) {
        const int v = qGray(image.pixel(x, y));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The bar's material is at 0.8: a fifth of the sharp stripes (51 levels) shows through.
    EXPECT_LT(hi - lo, 70) << "the stripes show through the glass";
    EXPECT_GT(lo, 60) << "light glass over a half-black backdrop";
    // The same stripes outside the capsule's round ends, in the bar's corners: untouched
    // but for the bar's faint shadow.
    for (QPoint corner : {barRect.topLeft() + QPoint(1, 1), barRect.topRight() + QPoint(-5, 1)}) {
        int cornerLo = 255, cornerHi = 0;
        for (int dx = 0; dx < 6; ++dx) {
            const int v = qGray(image.pixel(corner + QPoint(dx - (corner.x() % 6), 0)));
            cornerLo = std::min(cornerLo, v);
            cornerHi = std::max(cornerHi, v);
        }
        EXPECT_GT(cornerHi - cornerLo, 200) << corner.x() << "," << corner.y();
    }
}

TEST(ToolbarIcons, EverySymbolRendersCrispAtEachScale) {
    for (Item item : items) {
        if (item == Item::color)
            continue;
        const ItemInfo& i = info(item);
        for (double dpr : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(std::string(i.symbol) + " at " + std::to_string(dpr));
            const double box = i.iconSize + 2;
            const QImage mask = iconMask(QLatin1String(i.symbol), box, dpr);
            // One image pixel per device pixel, so nothing is scaled when it is drawn.
            EXPECT_EQ(mask.width(), qRound(box * dpr));
            EXPECT_DOUBLE_EQ(mask.devicePixelRatio(), dpr);
            int solid = 0;
            for (int y = 0; y < mask.height(); ++y)
                for (int x = 0; x < mask.width(); ++x)
                    solid += qAlpha(mask.pixel(x, y)) > 230;
            EXPECT_GT(solid, 0) << "the artwork is missing";
        }
    }
}

} // namespace
