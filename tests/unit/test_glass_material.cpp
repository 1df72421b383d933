// SPDX-License-Identifier: GPL-3.0-or-later
// The glass's pixel work: the block average, the box blur and the frosted result's size.
#include "toolbar/GlassMaterial.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace karvo::glass;

namespace {

TEST(GlassShrink, AveragesWholeAndPartialBlocks) {
    QImage image(5, 3, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgb(x * 40, y * 100, 255));
    const QImage small = shrink(image, 2);
    ASSERT_EQ(small.size(), QSize(3, 2));
    EXPECT_EQ(small.pixel(0, 0), qRgb(20, 50, 255));   // x 0..1, y 0..1
    EXPECT_EQ(small.pixel(2, 0), qRgb(160, 50, 255));  // the last column alone
    EXPECT_EQ(small.pixel(1, 1), qRgb(100, 200, 255)); // the last row alone
    EXPECT_EQ(small.pixel(2, 1), qRgb(160, 200, 255)); // the corner pixel alone
}

TEST(GlassBlur, KeepsAFlatImageAndSpreadsASquareEvenly) {
    QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
    flat.fill(qRgb(90, 120, 200));
    const QImage blurredFlat = boxBlur(flat, 4);
    EXPECT_EQ(blurredFlat.pixel(0, 0), qRgb(90, 120, 200)) << "edges are clamped, not darkened";
    EXPECT_EQ(blurredFlat.pixel(20, 15), qRgb(90, 120, 200));

    QImage big(41, 41, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::black);
    for (int y = 15; y <= 25; ++y)
        for (int x = 15; x <= 25; ++x)
            big.setPixel(x, y, qRgb(255, 255, 255));
    const QImage spread = boxBlur(big, 2);
    // Symmetric about the centre, falling off outwards, and three passes reach 3 × 2 further.
    EXPECT_EQ(qRed(spread.pixel(20 - 7, 20)), qRed(spread.pixel(20 + 7, 20)));
    EXPECT_EQ(qRed(spread.pixel(20, 20 - 7)), qRed(spread.pixel(20, 20 + 7)));
    EXPECT_GT(qRed(spread.pixel(20, 20)), qRed(spread.pixel(27, 20)));
    EXPECT_GT(qRed(spread.pixel(30, 20)), 0);
    EXPECT_EQ(qRed(spread.pixel(32, 20)), 0);
}

TEST(GlassFrost, CoversTheInnerAreaAtTheBackdropsScaleAndTintsIt) {
    QImage backdrop(200, 100, QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(Qt::black);
    backdrop.setDevicePixelRatio(2);
    const Tint light = tintFor(false);
    const QImage glass = frost(backdrop, QRectF(10, 10, 60, 20), light);
    EXPECT_EQ(glass.size(), QSize(120, 40));
    EXPECT_DOUBLE_EQ(glass.devicePixelRatio(), 2);
    // Black behind: only the tint's share of the glass colour is left.
    EXPECT_NEAR(qRed(glass.pixel(60, 20)), light.color.red() * light.amount, 2);
    // Beyond the backdrop there is only the glass colour.
    const QImage past = frost(backdrop, QRectF(80, 40, 40, 20), light);
    EXPECT_EQ(past.pixel(past.width() - 1, past.height() - 1), light.color.rgb());
}

} // namespace
