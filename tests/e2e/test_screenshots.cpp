// SPDX-License-Identifier: GPL-3.0-or-later
// The screenshots of the application's store listing, taken from the real overlay on a real X
// server: a drawn-out region, then the same region with annotations. They are written to the
// folder the release step publishes (KARVO_E2E_SCREENSHOT_DIR).

#include "harness/DesktopTest.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace karvo::e2e {
namespace {

// A plain desktop with a window on it, from solid rectangles: something to select that reads
// as a screen at a glance.
struct Block {
    QRect rect;
    std::uint32_t rgb;
};
const Block mockDesktop[] = {
    {{0, 0, 1280, 800}, 0x2b3a4a},   {{140, 90, 1000, 620}, 0xf4f5f7},
    {{140, 90, 1000, 40}, 0x39424e}, {{1094, 104, 14, 14}, 0xff5f57},
    {{1070, 104, 14, 14}, 0xffbd2e}, {{140, 130, 220, 580}, 0xe3e6ea},
    {{160, 160, 150, 12}, 0xb5bcc5}, {{160, 196, 120, 12}, 0xb5bcc5},
    {{160, 232, 170, 12}, 0xb5bcc5}, {{160, 268, 110, 12}, 0xb5bcc5},
    {{400, 160, 420, 22}, 0x39424e}, {{400, 210, 680, 10}, 0x8a939e},
    {{400, 236, 640, 10}, 0x8a939e}, {{400, 262, 700, 10}, 0x8a939e},
    {{400, 288, 520, 10}, 0x8a939e}, {{400, 380, 360, 220}, 0x4f9ad8},
    {{400, 520, 360, 80}, 0x6fbf73}, {{680, 410, 44, 44}, 0xffcc00},
    {{790, 390, 300, 10}, 0x8a939e}, {{790, 416, 280, 10}, 0x8a939e},
    {{790, 442, 300, 10}, 0x8a939e}, {{790, 468, 200, 10}, 0x8a939e},
};

class ScreenshotTest : public DesktopTest {
protected:
    // The screen once `ready` holds for it and it has stopped changing (fades and handle
    // animations over); a null image at the deadline.
    template <typename Ready> QImage settledScreen(Ready ready) {
        const QRect all = monitors().front().rect;
        QImage last;
        QImage settled;
        waitUntil(
            [&] {
                QImage now = x().grab(all);
                if (ready(now) && now == last)
                    settled = now;
                last = std::move(now);
                return !settled.isNull();
            },
            30s, 100ms);
        return settled;
    }

    static void save(const QImage& image, const char* name) {
        const QDir dir(QStringLiteral(KARVO_E2E_SCREENSHOT_DIR));
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(image.save(path + QStringLiteral(".part"), "PNG"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".part"), path));
    }
};

TEST_P(ScreenshotTest, SelectionAndAnnotatedEditor) {
    std::vector<xcb_window_t> blocks;
    for (const Block& b : mockDesktop)
        blocks.push_back(x().mapSolidWindow(b.rect, b.rgb));
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(openCapture());

    const QRect region(QPoint(380, 350), QPoint(1100, 630));
    ASSERT_NO_FATAL_FAILURE(drag(region.topLeft(), region.bottomRight()));
    ASSERT_TRUE(movePointer(region.center()));
    // Outside the region the screen is veiled, inside it shows as it was.
    const QPoint outside(60, 60);
    const QPoint inside(region.left() + 10, region.top() + 10);
    const QImage selection = settledScreen([&](const QImage& s) {
        return (s.pixel(outside) & 0xffffff) != 0x2b3a4a &&
               (s.pixel(inside) & 0xffffff) == 0xf4f5f7;
    });
    ASSERT_FALSE(selection.isNull()) << "the region never showed on a veiled screen";
    ASSERT_NO_FATAL_FAILURE(save(selection, "selection.png"));

    ASSERT_TRUE(pressKey("r"));
    ASSERT_NO_FATAL_FAILURE(drag(QPoint(388, 368), QPoint(772, 612)));
    ASSERT_TRUE(pressKey("a"));
    ASSERT_NO_FATAL_FAILURE(drag(QPoint(1000, 560), QPoint(740, 450)));
    ASSERT_TRUE(movePointer(QPoint(1060, 600)));
    const auto red = [](QRgb p) { return qRed(p) > 240 && qGreen(p) < 80 && qBlue(p) < 80; };
    const QImage editor = settledScreen(
        [&](const QImage& s) { return red(s.pixel(388, 490)) && red(s.pixel(870, 505)); });
    ASSERT_FALSE(editor.isNull()) << "the annotations never showed";
    ASSERT_NO_FATAL_FAILURE(save(editor, "editor.png"));

    ASSERT_NO_FATAL_FAILURE(cancelCapture());
    for (xcb_window_t w : blocks)
        x().destroyWindow(w);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScreenshotTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, false, 1280,
                                                         800}),
                         desktopName);

} // namespace
} // namespace karvo::e2e
