// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/PortalScreenshot.h"
#include "platform/wayland/PortalLayout.h"

#include <gtest/gtest.h>

using namespace karvo;

namespace {

// These tests follow one output's rectangle in a desktop layout, given in points, to its rectangle
// in a single image of the whole layout, and then to the cut image at the output's own pixel size.
// The layout and the image size together decide the scale, so no case states it. The last test
// sorts a portal's numeric answers into taken or refused.
struct LayoutCase {
    const char* what;
    QList<OutputGeometry> layout;
    QSize image;
    QList<QRect> regions; // per output, in the image's pixels
};

TEST(PortalLayout, EachOutputsRegionOfTheLayoutImage) {
    // The scale is the image's size over the box around all outputs. In the second case a box of
    // 2880x1080 in 5760x2160 pixels gives 2, so B at x 1920 starts at 3840. In the last, row 333
    // of 1000 falls at 499.5 of 1500, and both neighbours must round it to 500.
    const LayoutCase cases[] = {
        {"one output",
         {{u"A"_qs, {0, 0, 1920, 1080}, {1920, 1080}}},
         {1920, 1080},
         {{0, 0, 1920, 1080}}},
        // The wlr portal renders every output at the largest scale.
        {"scale 1 beside scale 2, image at 2",
         {{u"A"_qs, {0, 0, 1920, 1080}, {1920, 1080}},
          {u"B"_qs, {1920, 0, 960, 540}, {1920, 1080}}},
         {5760, 2160},
         {{0, 0, 3840, 2160}, {3840, 0, 1920, 1080}}},
        {"scale 1.5 beside scale 1, image at 1.5",
         {{u"A"_qs, {0, 0, 1280, 720}, {1920, 1080}},
          {u"B"_qs, {1280, 0, 1920, 1080}, {1920, 1080}}},
         {4800, 1620},
         {{0, 0, 1920, 1080}, {1920, 0, 2880, 1620}}},
        {"a gap between outputs, and one lower",
         {{u"A"_qs, {0, 0, 1920, 1080}, {1920, 1080}},
          {u"B"_qs, {2000, 200, 1280, 1024}, {1280, 1024}}},
         {3280, 1224},
         {{0, 0, 1920, 1080}, {2000, 200, 1280, 1024}}},
        {"negative coordinates: the layout's box starts left of the origin",
         {{u"A"_qs, {-1280, 0, 1280, 1024}, {1280, 1024}},
          {u"B"_qs, {0, 0, 1920, 1080}, {1920, 1080}}},
         {3200, 1080},
         {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}}},
        {"stacked, odd points at 1.5: neighbours still meet",
         {{u"A"_qs, {0, 0, 1001, 333}, {1502, 500}}, {u"B"_qs, {0, 333, 1001, 667}, {1502, 1001}}},
         {1502, 1500},
         {{0, 0, 1502, 500}, {0, 500, 1502, 1000}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.layout.size(), c.regions.size());
        for (qsizetype i = 0; i < c.layout.size(); ++i)
            EXPECT_EQ(outputRegion(c.layout, c.image, c.layout[i]), c.regions[i])
                << c.layout[i].name.toStdString();
    }
}

TEST(PortalLayout, AnOutputOutsideTheImageOrAnEmptyImageHasNoRegion) {
    const QList<OutputGeometry> layout = {{u"A"_qs, {0, 0, 100, 100}, {100, 100}}};
    EXPECT_TRUE(outputRegion(layout, {}, layout[0]).isEmpty());
    // Not part of the layout: its corner at 500 lies beyond the 100x100 box that the image covers.
    const OutputGeometry stranger{u"Z"_qs, {500, 500, 100, 100}, {100, 100}};
    EXPECT_TRUE(outputRegion(layout, {100, 100}, stranger).isEmpty());
}

// Every pixel tells where it was: x in red and green, y in blue.
QImage layoutImage(QSize size) {
    // Column 400 becomes red 144, green 1. Blue repeats only after 256 rows, more than the test's
    // 200, so a shifted cut cannot match by chance.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, (x >> 8) & 0xff, y & 0xff));
    return image;
}

TEST(PortalLayout, CutsExactPixelsAtTheOutputsScaleAndResamplesAnOtherScale) {
    const QList<OutputGeometry> layout = {{u"A"_qs, {0, 0, 200, 100}, {200, 100}},
                                          {u"B"_qs, {200, 0, 100, 50}, {200, 100}}};
    const QImage whole = layoutImage({600, 200}); // rendered at 2, as by the wlr portal
    // B's region is 200x100, already its pixel size, so the cut must equal a plain copy.
    const QImage b = cutOutput(whole, layout, layout[1]);
    ASSERT_EQ(b.size(), QSize(200, 100));
    EXPECT_EQ(b, whole.copy(400, 0, 200, 100));

    // A's region is 400x200 for an output of 200x100 pixels, so this cut has to be scaled down.
    const QImage a = cutOutput(whole, layout, layout[0]);
    EXPECT_EQ(a.size(), QSize(200, 100)) << "not at the output's pixel size";
    EXPECT_EQ(a.format(), QImage::Format_RGB32);
}

TEST(PortalScreenshot, OnlyAnAnswerOfZeroIsAScreenshotEveryOtherIsARefusal) {
    EXPECT_EQ(portalOutcome(0), PortalScreenshot::Outcome::taken);
    EXPECT_EQ(portalOutcome(1), PortalScreenshot::Outcome::refused); // cancelled by the user
    EXPECT_EQ(portalOutcome(2), PortalScreenshot::Outcome::refused); // denied by the desktop
}

} // namespace
