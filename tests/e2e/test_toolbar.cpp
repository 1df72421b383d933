// SPDX-License-Identifier: GPL-3.0-or-later
// The floating toolbar with the real pointer on real X servers: tools, palette, copy and close
// clicked with xdotool, the resting labels' contrast on screen, and pictures of the bar over
// light and dark screens at scales 1 and 2 for a person to look at (written to
// KARVO_E2E_TOOLBAR_SHOT_DIR).

#include "harness/DesktopTest.h"

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace karvo::e2e {
namespace {

// The bar's measurements in points: 377 × 40, buttons 28 wide 6 from its top, the palette's
// body 160 wide with its first swatch 24 in and 24 down, 36 and 32 apart.
constexpr QSize barSize(377, 40);
constexpr int margin = 8;
enum Button { pointer, rectangle, line, arrow, text, color, copy, close };
constexpr int buttonLeft[] = {12, 67, 107, 147, 187, 242, 297, 337};

class ToolbarTest : public DesktopTest {
protected:
    // Where the editor puts the bar for a selection (in the monitor's points): 8 below it,
    // centred, kept 8 inside the monitor.
    static QRect barFor(const QRect& selection, const ExpectedMonitor& m) {
        const QSize points = m.rect.size() / m.scale;
        double x = selection.left() + selection.width() / 2.0 - barSize.width() / 2.0;
        x = std::max(std::min(x, double(points.width() - barSize.width() - margin)),
                     double(margin));
        return QRect(QPoint(qRound(x), selection.bottom() + 1 + margin), barSize);
    }
    static QPoint root(const ExpectedMonitor& m, QPointF point) {
        return m.rect.topLeft() + (point * m.scale).toPoint();
    }
    static QPointF buttonCentre(const QRect& bar, Button b) {
        return QPointF(bar.left() + buttonLeft[b] + 14, bar.top() + 6 + 14);
    }
    static QPointF swatchCentre(const QRect& bar, const ExpectedMonitor& m, int index) {
        const QPointF dot = buttonCentre(bar, color);
        const double width = static_cast<double>(m.rect.width()) / m.scale;
        const double left = std::clamp(dot.x() - 80, double(margin), width - 160 - margin);
        const double top = dot.y() + 14 + 10; // the arrow hangs from the button's bottom edge
        const int column = index % 4, row = index / 4; // four swatches a row
        return QPointF(left + 12 + 14 + column * 36, top + 12 + 12 + row * 32);
    }

    // A selection of 300 × 200 points on monitor `m` with room below it for the bar, clear of
    // the test window; in the monitor's points.
    QRect selectionOn(const ExpectedMonitor& m) {
        const QRect window = patternRect().adjusted(-10, -10, 10, 10);
        const QSize points = m.rect.size() / m.scale;
        for (int y = 40; y + 200 + 120 < points.height(); y += 40)
            for (int x = 200; x + 300 + 200 < points.width(); x += 40) {
                const QRect r(x, y, 300, 200);
                const QRect pixels(root(m, r.topLeft()), r.size() * m.scale);
                if (!pixels.adjusted(0, 0, 0, 200 * m.scale).intersects(window))
                    return r;
            }
        return QRect(200, 40, 300, 200);
    }

    void startCapture() {
        std::string error;
        ASSERT_TRUE(karvo().startInstance(&error)) << error;
        ASSERT_NO_FATAL_FAILURE(openCapture());
    }
};

// WCAG relative luminance.
double luminance(QRgb c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

int maxChannelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Everything with the mouse: the rectangle tool's button, a red rectangle, blue from the
// palette, a blue rectangle, the line tool picked with the palette open, a blue line, the copy
// button. The pasted PNG has them all over the frozen screen.
TEST_P(ToolbarTest, ToolsPaletteAndCopyWithThePointerAlone) {
    const ExpectedMonitor& m = monitors().front();
    const int s = m.scale;
    const QRect selection = selectionOn(m);
    const QRect selectionPixels(root(m, selection.topLeft()), selection.size() * s);
    const QImage expected = x().grab(selectionPixels).convertToFormat(QImage::Format_RGB32);
    ASSERT_NO_FATAL_FAILURE(startCapture());
    const auto at = [&](int px, int py) { return root(m, selection.topLeft() + QPoint(px, py)); };

    ASSERT_NO_FATAL_FAILURE(
        drag(root(m, selection.topLeft()), root(m, selection.topLeft() + QPoint(300, 200))));
    const QRect bar = barFor(selection, m);
    ASSERT_FALSE(settledGrab(QRect(root(m, bar.topLeft()), bar.size() * s)).isNull());
    ASSERT_NO_FATAL_FAILURE(click(root(m, buttonCentre(bar, rectangle))));
    ASSERT_NO_FATAL_FAILURE(drag(at(30, 40), at(130, 140)));
    ASSERT_NO_FATAL_FAILURE(click(root(m, buttonCentre(bar, color))));
    ASSERT_NO_FATAL_FAILURE(click(root(m, swatchCentre(bar, m, 4)))); // blue
    ASSERT_NO_FATAL_FAILURE(drag(at(170, 40), at(270, 140)));
    // With the palette open, a tool's button picks the tool and closes the palette.
    ASSERT_NO_FATAL_FAILURE(click(root(m, buttonCentre(bar, color))));
    ASSERT_NO_FATAL_FAILURE(click(root(m, buttonCentre(bar, line))));
    ASSERT_NO_FATAL_FAILURE(drag(at(30, 185), at(270, 185)));
    usleep(100 * 1000);
    ASSERT_NO_FATAL_FAILURE(click(root(m, buttonCentre(bar, copy))));
    ASSERT_TRUE(waitForNoOverlay()) << describeWindows();

    const auto png = waitForClipboard("image/png", "");
    ASSERT_TRUE(png) << "nothing copied";
    const QImage pasted = QImage::fromData(QByteArray::fromStdString(*png), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(pasted.size(), selection.size() * s);
    const QRgb red = qRgb(255, 59, 48), blue = qRgb(0, 122, 255);
    // Each rectangle's four sides, in the selection's points.
    for (auto [p, colour] : {std::pair{QPoint(30, 90), red},
                             {QPoint(130, 90), red},
                             {QPoint(80, 40), red},
                             {QPoint(80, 140), red},
                             {QPoint(170, 90), blue},
                             {QPoint(270, 90), blue},
                             {QPoint(220, 40), blue},
                             {QPoint(220, 140), blue},
                             {QPoint(150, 185), blue}}) { // the line
        const QRgb pixel = pasted.pixel(p * s);
        EXPECT_LE(maxChannelDifference(pixel, colour), 2)
            << "at " << p.x() << "," << p.y() << ": " << std::hex << pixel;
    }
    // Inside and between them the frozen screen, untouched.
    for (QPoint p : {QPoint(80, 90), QPoint(220, 90), QPoint(150, 170), QPoint(10, 10)})
        EXPECT_EQ(pasted.pixel(p * s) & 0xffffff, expected.pixel(p * s) & 0xffffff)
            << "at " << p.x() << "," << p.y();
}

TEST_P(ToolbarTest, TheCloseButtonEndsTheCaptureAndTheFocusReturns) {
    const ExpectedMonitor& m = monitors().front();
    const QRect selection = selectionOn(m);
    ASSERT_NO_FATAL_FAILURE(startCapture());
    ASSERT_NO_FATAL_FAILURE(
        drag(root(m, selection.topLeft()), root(m, selection.topLeft() + QPoint(300, 200))));
    const QRect bar = barFor(selection, m);
    ASSERT_FALSE(settledGrab(QRect(root(m, bar.topLeft()), bar.size() * m.scale)).isNull());
    ASSERT_NO_FATAL_FAILURE(click(root(m, buttonCentre(bar, close))));
    ASSERT_TRUE(waitForNoOverlay()) << describeWindows();
    EXPECT_TRUE(waitUntil([&] { return hasFocus(patternWindow()); }, 30s, 20ms))
        << describeWindows();
    EXPECT_TRUE(xclip("image/png").out.empty()) << "nothing was copied";
}

INSTANTIATE_TEST_SUITE_P(Desktops, ToolbarTest, ::testing::ValuesIn(allDesktops()), desktopName);

// The bar, a tooltip and the open palette over a light and a dark screen on both monitors of
// the two-monitor desktop (scales 1 and 2), saved for a person to judge.
class ToolbarPictureTest : public ToolbarTest {
protected:
    struct Screen {
        const char* name;
        std::uint32_t rgb;
    };
    static void save(const QImage& image, const std::string& name) {
        savePicture(image, KARVO_E2E_TOOLBAR_SHOT_DIR, name);
    }
};

TEST_P(ToolbarPictureTest, OverLightAndDarkScreensAtBothScales) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    for (const Screen& screen : {Screen{"light", 0xf0f0f2}, Screen{"dark", 0x1e1f24}}) {
        std::vector<xcb_window_t> covers;
        for (const auto& monitor : monitors())
            covers.push_back(x().mapSolidWindow(monitor.rect, screen.rgb));
        // A few lines of "text" to see the blur work on.
        for (const auto& monitor : monitors())
            for (int i = 0; i < 6; ++i)
                covers.push_back(x().mapSolidWindow(
                    QRect(monitor.rect.topLeft() + QPoint(100, 290 + 14 * i) * monitor.scale,
                          QSize(520 - 40 * (i % 3), 5) * monitor.scale),
                    screen.rgb == 0xf0f0f2 ? 0x30343c : 0xd0d4dc));
        x().sync();
        ASSERT_NO_FATAL_FAILURE(openCapture());
        for (const auto& m : monitors()) {
            // Room below for the bar and the palette on the 960 × 540 points of the scale-2 one.
            const QRect selection(150, 60, 300, 200);
            ASSERT_NO_FATAL_FAILURE(drag(root(m, selection.topLeft()),
                                         root(m, selection.topLeft() + QPoint(300, 200))));
            const QRect bar = barFor(selection, m);
            const QRect around = bar.adjusted(-24, -16, 24, 110);
            const QRect pixels(root(m, around.topLeft()), around.size() * m.scale);
            ASSERT_TRUE(movePointer(root(m, buttonCentre(bar, rectangle))));
            const QImage tooltip = settledGrab(pixels);
            ASSERT_FALSE(tooltip.isNull());
            const std::string scale = "scale" + std::to_string(m.scale);
            ASSERT_NO_FATAL_FAILURE(
                save(tooltip, std::string("toolbar-") + screen.name + "-" + scale + ".png"));
            // The resting labels on the screen: each one's strongest pixel against the glass
            // around it (the median of the ring between its 18-point box and the button's
            // 28-point frame) reaches 4.5:1.
            for (Button b : {line, arrow, text, copy, close}) {
                const QPoint centre =
                    ((buttonCentre(bar, b) - QPointF(around.topLeft())) * m.scale).toPoint();
                std::vector<double> label, ring;
                const int outer = 13 * m.scale, inner = 9 * m.scale, box = 10 * m.scale;
                for (int dy = -outer; dy < outer; ++dy)
                    for (int dx = -outer; dx < outer; ++dx) {
                        const double l = luminance(tooltip.pixel(centre + QPoint(dx, dy)));
                        if (std::max(std::abs(dx), std::abs(dy)) < inner)
                            label.push_back(l);
                        else if (std::max(std::abs(dx + 1), std::abs(dy + 1)) > box)
                            ring.push_back(l);
                    }
                std::sort(ring.begin(), ring.end());
                const double glass = ring[ring.size() / 2];
                const auto [darkest, lightest] = std::minmax_element(label.begin(), label.end());
                const double ink = glass - *darkest > *lightest - glass ? *darkest : *lightest;
                const double ratio = (std::max(ink, glass) + 0.05) / (std::min(ink, glass) + 0.05);
                EXPECT_GE(ratio, 4.5) << "button " << b << ": label " << ink << " on " << glass;
            }
            ASSERT_NO_FATAL_FAILURE(click(root(m, buttonCentre(bar, color))));
            ASSERT_TRUE(movePointer(root(m, swatchCentre(bar, m, 5))));
            const QImage palette = settledGrab(pixels);
            ASSERT_FALSE(palette.isNull());
            ASSERT_NO_FATAL_FAILURE(
                save(palette, std::string("palette-") + screen.name + "-" + scale + ".png"));
            ASSERT_NO_FATAL_FAILURE(click(root(m, buttonCentre(bar, color)))); // closes it
        }
        ASSERT_NO_FATAL_FAILURE(cancelCapture());
        for (xcb_window_t w : covers)
            x().destroyWindow(w);
    }
}

// A bar at the monitor's bottom edge: its tooltip shows whole above it, over light and dark
// screens at both scales, saved for a person to judge.
TEST_P(ToolbarPictureTest, AtTheBottomEdgeTheTooltipShowsAboveTheBar) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    for (const Screen& screen : {Screen{"light", 0xf0f0f2}, Screen{"dark", 0x1e1f24}}) {
        std::vector<xcb_window_t> covers;
        for (const auto& monitor : monitors())
            covers.push_back(x().mapSolidWindow(monitor.rect, screen.rgb));
        x().sync();
        ASSERT_NO_FATAL_FAILURE(openCapture());
        for (const auto& m : monitors()) {
            SCOPED_TRACE(m.name);
            // The selection ends 60 points above the bottom: the bar goes 8 under it, 12 from
            // the edge, with no room left for a tooltip below.
            const int height = m.rect.height() / m.scale;
            const QRect selection(150, height - 260, 300, 200);
            ASSERT_NO_FATAL_FAILURE(drag(root(m, selection.topLeft()),
                                         root(m, selection.topLeft() + QPoint(300, 200))));
            const QRect bar = barFor(selection, m);
            ASSERT_EQ(bar.bottom() + 1, height - 12);
            const QRect above(bar.left(), bar.top() - 40, bar.width(), 40);
            const QRect abovePixels(root(m, above.topLeft()), above.size() * m.scale);
            ASSERT_TRUE(movePointer(root(m, QPointF(bar.right() + 40, bar.top() - 60))));
            const QImage before = settledGrab(abovePixels);
            ASSERT_TRUE(movePointer(root(m, buttonCentre(bar, rectangle))));
            const QImage after = settledGrab(abovePixels);
            ASSERT_FALSE(before.isNull());
            ASSERT_FALSE(after.isNull());
            // The tooltip's capsule: where the two grabs differ, centred over the button.
            QRect tip;
            for (int y = 0; y < after.height(); ++y)
                for (int px = 0; px < after.width(); ++px)
                    if (maxChannelDifference(before.pixel(px, y), after.pixel(px, y)) > 16)
                        tip |= QRect(px, y, 1, 1);
            ASSERT_FALSE(tip.isEmpty()) << "no tooltip above the bar";
            const double centre = (buttonCentre(bar, rectangle).x() - above.left()) * m.scale;
            EXPECT_NEAR(QRectF(tip).center().x(), centre, 2 * m.scale);
            EXPECT_GT(tip.height(), 12 * m.scale) << "whole, not cut";
            const QRect around = bar.adjusted(-24, -60, 24, 12);
            const QImage picture =
                settledGrab(QRect(root(m, around.topLeft()), around.size() * m.scale));
            ASSERT_FALSE(picture.isNull());
            ASSERT_NO_FATAL_FAILURE(save(picture, std::string("tooltip-bottom-edge-") +
                                                      screen.name + "-scale" +
                                                      std::to_string(m.scale) + ".png"));
        }
        ASSERT_NO_FATAL_FAILURE(cancelCapture());
        for (xcb_window_t w : covers)
            x().destroyWindow(w);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ToolbarPictureTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xorgDummy, true}),
                         desktopName);

} // namespace
} // namespace karvo::e2e
