// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ScreenshotService.h"
#include "core/Log.h"
#include "support/CaptureFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace karvo;
using namespace karvo::test;

namespace {

// Tests the screenshot service against a scripted capturer, with no real display. The fake notes
// its calls by name and answers with the content, frame error or fallback image that a test has
// put in its public fields, so the call list shows which path the service took. The fixture hands
// that fake to the service and collects log lines through a line sink that SetUp installs and
// TearDown clears. The warm-up test needs a call that blocks, so it brings its own capturer and
// checks that destroying the service waits for work on another thread.
class FakeCapturer final : public DisplayCapturer {
public:
    std::optional<ShareableContent> content;
    QString contentError = QStringLiteral("no X server");
    QString frameError; // non-empty: the primary path fails with it
    QImage fallback;
    QStringList calls;
    QSize requestedSize;

    std::optional<ShareableContent> fetchContent(QString* error) override {
        calls.append(QStringLiteral("content"));
        if (!content && error)
            *error = contentError;
        return content;
    }
    FrameResult captureFrame(const DisplayTarget& display, QSize pixelSize) override {
        calls.append(QStringLiteral("frame:") + display.name);
        // Noted before the error check, so the requested size is known for a failing frame too.
        requestedSize = pixelSize;
        if (!frameError.isEmpty())
            return {QImage(), frameError};
        QImage image(pixelSize, QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        return {image, QString()};
    }
    QImage grabFallback(const DisplayScreen&) override {
        calls.append(QStringLiteral("fallback"));
        return fallback;
    }
};

class ScreenshotServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so it has to be cleared before the fixture goes.
        setLineSink([this](const QString& l) { lines.append(l); });
        capturer.content =
            ShareableContent{{DisplayTarget{QStringLiteral("DP-1"), {0, 0, 800, 500}}}};
    }
    void TearDown() override { setLineSink({}); }

    // Must stay above the service, which is built from it and is destroyed first.
    FakeCapturer capturer;
    ScreenshotService service{capturer};
    QStringList lines;
    // 400 × 250 points at scale 2 are the 800 × 500 pixels of the display target in SetUp.
    DisplayScreen screen = fakeScreen(QStringLiteral("DP-1"), QRectF(0, 0, 400, 250), 2.0);
};

TEST_F(ScreenshotServiceTest, CapturesAtFullPixelSizeWithThePointSizeOfTheScreen) {
    const auto result = service.captureDisplayNow(screen, capturer.content, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->screenshot.size(), QSize(800, 500));
    // Pixels over the device pixel ratio: 800 / 2 = 400. A ratio left at 1 would give 800 here.
    EXPECT_EQ(result->screenshot.deviceIndependentSize(), QSizeF(400, 250));
    ASSERT_TRUE(result->display);
    EXPECT_EQ(result->display->name, QStringLiteral("DP-1"));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ScreenshotServiceTest, FractionalPixelSizesAreTruncated) {
    // 1366.5 × 1.5 = 2049.75 and 768.25 × 1.5 = 1152.375; rounding would ask for a width of 2050.
    screen.frame = QRectF(0, 0, 1366.5, 768.25);
    screen.scale = 1.5;
    ASSERT_TRUE(service.captureDisplayNow(screen, capturer.content, {}));
    EXPECT_EQ(capturer.requestedSize, QSize(2049, 1152));
}

TEST_F(ScreenshotServiceTest, UnknownOrUnnamedDisplaysYieldNothingWithoutFallback) {
    DisplayScreen unnamed = screen;
    unnamed.name.clear();
    EXPECT_FALSE(service.captureDisplayNow(unnamed, capturer.content, {}));
    DisplayScreen vanished = screen;
    vanished.name = QStringLiteral("HDMI-2");
    EXPECT_FALSE(service.captureDisplayNow(vanished, capturer.content, {}));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Could not get display ID for screen"),
                                  QStringLiteral("Could not find SCDisplay for display HDMI-2")}));
    EXPECT_FALSE(capturer.calls.contains(QStringLiteral("fallback")));
}

TEST_F(ScreenshotServiceTest, PrimaryFailureFallsBackWithoutDisplayObject) {
    capturer.frameError = QStringLiteral("BadMatch");
    // A new QImage has ratio 1, so the 400 × 250 expected below shows that the fallback image gets
    // the screen's scale as well.
    capturer.fallback = QImage(800, 500, QImage::Format_ARGB32);
    capturer.fallback.fill(Qt::red);
    const auto result = service.captureDisplayNow(screen, capturer.content, {});
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->display);
    EXPECT_EQ(result->screenshot.deviceIndependentSize(), QSizeF(400, 250));
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "ScreenCaptureKit capture failed for screen: BadMatch, falling back")});
}

TEST_F(ScreenshotServiceTest, MissingContentIsFetchedAndItsFailureFallsBack) {
    capturer.content.reset();
    // Passing no content makes the service fetch it, and the fallback image is still null, so both
    // paths fail.
    EXPECT_FALSE(service.captureDisplayNow(screen, std::nullopt, {}));
    EXPECT_EQ(
        lines,
        (QStringList{
            QStringLiteral("ScreenCaptureKit capture failed for screen: no X server, falling back"),
            QStringLiteral("Failed to capture screen via fallback")}));
    EXPECT_EQ(capturer.calls, (QStringList{QStringLiteral("content"), QStringLiteral("fallback")}));
}

// The warm-up runs on the pool and nobody waits for it: a program quitting while it runs
// must not free the service and the capturer under it.
TEST(ScreenshotServiceWarmUp, GoingAwayWaitsForARunningWarmUp) {
    struct GatedCapturer final : DisplayCapturer {
        std::promise<void> entered;
        std::shared_future<void> gate;
        std::atomic<int> frames{0};
        std::optional<ShareableContent> fetchContent(QString*) override {
            entered.set_value();
            gate.wait();
            return ShareableContent{{DisplayTarget{QStringLiteral("DP-1"), {0, 0, 8, 5}}}};
        }
        FrameResult captureFrame(const DisplayTarget&, QSize size) override {
            ++frames;
            return {QImage(size, QImage::Format_RGB32), QString()};
        }
        QImage grabFallback(const DisplayScreen&) override { return {}; }
    };
    std::promise<void> open;
    GatedCapturer capturer;
    capturer.gate = open.get_future().share();
    auto service = std::make_unique<ScreenshotService>(capturer);
    service->warmUp();
    // Without this wait the service could be destroyed before the warm-up has begun.
    capturer.entered.get_future().wait();
    // Opened a while after the service starts going; until then the warm-up is inside.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        open.set_value();
    });
    service.reset();
    // The frame comes after the gate, so a count of 1 shows that the destructor waited for the
    // warm-up to end.
    EXPECT_EQ(capturer.frames.load(), 1);
    // The thread uses the local promise, and destroying a joinable thread would end the program.
    opener.join();
}

} // namespace
