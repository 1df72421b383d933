// SPDX-License-Identifier: GPL-3.0-or-later
// Annotations drawn with the real pointer on a normal capture reach the clipboard burnt into
// the selection: their colour where they were drawn, the frozen screen everywhere else.
// An annotation taken back with Ctrl+Z leaves nothing behind.

#include "harness/DesktopTest.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace karvo::e2e {
namespace {

using AnnotationTest = DesktopTest;

int maxChannelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// A rectangle and an arrow in the default red, then Return: the pasted PNG has the red at
// their strokes and the frozen screen's pixels away from them.
TEST_P(AnnotationTest, RectangleAndArrowAreBurntIntoTheCopiedSelection) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const ExpectedMonitor& m = monitors().front();
    const int s = m.scale;
    // The selection is 300 x 200 points; positions below are in its points from its top left.
    const QRect region = regionOn(m, QSize(300, 200) * s);
    const auto at = [&](int x, int y) { return region.topLeft() + QPoint(x, y) * s; };
    const QImage expected = x().grab(region);

    ASSERT_NO_FATAL_FAILURE(openCapture());
    ASSERT_NO_FATAL_FAILURE(drag(region.topLeft(), region.topLeft() + QPoint(300, 200) * s));
    usleep(100 * 1000);
    ASSERT_TRUE(pressKey("r"));
    ASSERT_NO_FATAL_FAILURE(drag(at(40, 40), at(140, 120)));
    ASSERT_TRUE(pressKey("a"));
    ASSERT_NO_FATAL_FAILURE(drag(at(180, 150), at(270, 150)));
    usleep(100 * 1000);
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitForNoOverlay());

    const auto png = waitForClipboard("image/png", "");
    ASSERT_TRUE(png) << "nothing copied";
    const QImage pasted = QImage::fromData(QByteArray::fromStdString(*png), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(pasted.size(), QSize(300, 200) * s);
    ASSERT_EQ(expected.size(), pasted.size());

    const QRgb red = qRgb(255, 59, 48);
    // The rectangle's four sides and the arrow's shaft, in the selection's points.
    for (QPoint p : {QPoint(40, 80), QPoint(140, 80), QPoint(90, 40), QPoint(90, 120),
                     QPoint(200, 150), QPoint(230, 150)}) {
        const QRgb pixel = pasted.pixel(p * s);
        EXPECT_LE(maxChannelDifference(pixel, red), 2)
            << "at " << p.x() << "," << p.y() << ": " << std::hex << pixel;
    }
    // Away from both (their outlines grown by 20 points), every pixel is the frozen screen's.
    const QRect rectangle = QRect(QPoint(40, 40), QPoint(140, 120)).adjusted(-20, -20, 20, 20);
    const QRect arrow = QRect(QPoint(180, 150), QPoint(270, 150)).adjusted(-20, -20, 20, 20);
    long differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < pasted.height(); ++y)
        for (int x = 0; x < pasted.width(); ++x) {
            const QPoint point(x / s, y / s);
            if (rectangle.contains(point) || arrow.contains(point))
                continue;
            if ((pasted.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff)) {
                if (differing++ == 0)
                    first = QPoint(x, y);
            }
        }
    EXPECT_EQ(differing, 0) << "first at pixel " << first.x() << "," << first.y() << ": "
                            << std::hex
                            << expected.pixel(std::max(first.x(), 0), std::max(first.y(), 0))
                            << " became "
                            << pasted.pixel(std::max(first.x(), 0), std::max(first.y(), 0));
    const std::string out = karvo().instanceOut();
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
}

// Text typed in the box and ended with Escape reaches the copy whole: wrapped at the box's 200
// points as it was shown while typing, not one line cut off at the selection's edge. The first
// Escape only ends the typing; the capture goes on to the copy.
TEST_P(AnnotationTest, TypedTextReachesTheCopyWrappedAsInTheBox) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const ExpectedMonitor& m = monitors().front();
    const int s = m.scale;
    const QRect region = regionOn(m, QSize(300, 200) * s);
    const auto at = [&](int x, int y) { return region.topLeft() + QPoint(x, y) * s; };
    const QImage expected = x().grab(region).convertToFormat(QImage::Format_RGB32);

    ASSERT_NO_FATAL_FAILURE(openCapture());
    ASSERT_NO_FATAL_FAILURE(drag(region.topLeft(), region.topLeft() + QPoint(300, 200) * s));
    usleep(100 * 1000);
    ASSERT_TRUE(pressKey("t"));
    ASSERT_TRUE(movePointer(at(20, 20)));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(
        xdotool({"type", "--delay", "5", "the quick brown fox jumps over the lazy dog again"}));
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitForNoOverlay());

    const auto png = waitForClipboard("image/png", "");
    ASSERT_TRUE(png) << "nothing copied";
    const QImage pasted = QImage::fromData(QByteArray::fromStdString(*png), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(pasted.size(), QSize(300, 200) * s);
    ASSERT_EQ(expected.size(), pasted.size());
    // The red glyphs' extent over the frozen screen, in the selection's points.
    const QRgb red = qRgb(255, 59, 48);
    QRect ink;
    for (int y = 0; y < pasted.height(); ++y)
        for (int x = 0; x < pasted.width(); ++x)
            if ((pasted.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff) &&
                maxChannelDifference(pasted.pixel(x, y), red) < 40)
                ink |= QRect(x / s, y / s, 1, 1);
    ASSERT_FALSE(ink.isEmpty()) << "no text in the copy";
    EXPECT_GE(ink.left(), 19);
    EXPECT_LE(ink.right(), 20 + 200) << "wider than the box";
    EXPECT_GE(ink.top(), 19);
    // About 450 points of text at 16: three lines or more, each about 19 points high.
    EXPECT_GT(ink.height(), 2 * 19) << "not wrapped";
    EXPECT_LT(ink.bottom(), 200);
}

// Ctrl+Z takes the rectangle back before the copy: the pasted PNG is the frozen screen, pixel
// for pixel. In the next capture the redo brings it back, and it is burnt into the copy.
TEST_P(AnnotationTest, UndoneRectangleLeavesTheFrozenScreenAndRedoBringsItBack) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const ExpectedMonitor& m = monitors().front();
    const int s = m.scale;
    const QRect region = regionOn(m, QSize(300, 200) * s);
    const auto at = [&](int x, int y) { return region.topLeft() + QPoint(x, y) * s; };
    const QRgb red = qRgb(255, 59, 48);
    const QPoint sides[] = {QPoint(40, 80), QPoint(140, 80), QPoint(90, 40), QPoint(90, 120)};

    std::string previous;
    for (const char* redo : {"", "ctrl+shift+z"}) {
        SCOPED_TRACE(*redo ? redo : "undone");
        // The last copy's toast has gone, so that the pointer reaches the overlay (the
        // capture preview stays its 20 s, in its corner).
        ASSERT_TRUE(waitForOnlyPreview()) << describeWindows();
        karvo().clearDumps();
        ASSERT_EQ(karvo().run({"capture"}).exitCode, 0);
        ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size())
            << describeWindows();
        for (const auto& monitor : monitors())
            ASSERT_FALSE(karvo().waitForDump(monitor.name).isNull());
        // The frozen screen under the selection.
        const QImage expected = karvo()
                                    .waitForDump(m.name)
                                    .copy(region.translated(-m.rect.topLeft()))
                                    .convertToFormat(QImage::Format_RGB32);
        karvo().clearDumps();
        ASSERT_TRUE(waitForKeyboardGrab());
        ASSERT_NO_FATAL_FAILURE(drag(region.topLeft(), region.topLeft() + QPoint(300, 200) * s));
        usleep(100 * 1000);
        ASSERT_TRUE(pressKey("r"));
        ASSERT_NO_FATAL_FAILURE(drag(at(40, 40), at(140, 120)));
        usleep(100 * 1000);
        ASSERT_TRUE(pressKey("ctrl+z"));
        if (*redo) {
            ASSERT_TRUE(pressKey(redo));
        }
        ASSERT_TRUE(pressKey("Return"));
        ASSERT_TRUE(waitForNoOverlay());

        // The copy of this capture, not the one the last left on the clipboard.
        const auto png = waitForClipboard("image/png", previous);
        ASSERT_TRUE(png) << "nothing new copied";
        previous = *png;
        const QImage pasted = QImage::fromData(QByteArray::fromStdString(*png), "PNG")
                                  .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(pasted.size(), expected.size());

        // Away from the rectangle (its outline grown by 20 points) every pixel is the frozen
        // screen's either way; undone, every pixel is.
        const QRect rectangle = QRect(QPoint(40, 40), QPoint(140, 120)).adjusted(-20, -20, 20, 20);
        long differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < pasted.height(); ++y)
            for (int x = 0; x < pasted.width(); ++x) {
                if (*redo && rectangle.contains(QPoint(x / s, y / s)))
                    continue;
                if ((pasted.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff) &&
                    differing++ == 0)
                    first = QPoint(x, y);
            }
        EXPECT_EQ(differing, 0) << "first at pixel " << first.x() << "," << first.y();
        if (!*redo)
            continue;
        for (QPoint p : sides) {
            const QRgb pixel = pasted.pixel(p * s);
            EXPECT_LE(maxChannelDifference(pixel, red), 2)
                << "at " << p.x() << "," << p.y() << ": " << std::hex << pixel;
        }
    }
    const std::string out = karvo().instanceOut();
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Desktops, AnnotationTest, ::testing::ValuesIn(allDesktops()), desktopName);

} // namespace
} // namespace karvo::e2e
