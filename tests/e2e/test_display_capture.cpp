// SPDX-License-Identifier: GPL-3.0-or-later
// How the instance freezes an X screen when the server is not the usual one: other depths,
// shared memory it cannot use, its own X connection killed or refused.

#include "harness/DesktopTest.h"
#include "harness/Pattern.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace karvo::e2e {
namespace {

class DisplayCaptureTest : public DesktopTest {
protected:
    const ExpectedMonitor& monitor() { return monitors().front(); }

    // The resident instance, started through `wrapper` (such as unshare) if given.
    void startKarvo(const std::vector<std::string>& wrapper = {}) {
        std::string error;
        ASSERT_TRUE(karvo().startInstanceWith({{"--autostart"}, wrapper, {}}, &error)) << error;
    }

    // A capture in `mode` whose frozen image must equal what the screen showed.
    void captureAndCheckFrozen(const std::string& mode) {
        captureAndCheckFrozen(mode, monitor().name, monitor().rect);
    }
    void captureAndCheckFrozen(const std::string& mode, const std::string& name,
                               const QRect& rect) {
        // Nothing of Karvo's on screen any more (a toast fades out after a copy) but the
        // capture preview, which stays for its 20 s; a capture hides it before the freeze, so
        // its place is left out here.
        ASSERT_TRUE(waitForOnlyPreview()) << describeWindows();
        QRect preview;
        if (const auto w =
                findClientWindow([](const std::string& n) { return n == "Karvo Preview"; }))
            if (const auto info = x().info(w->id))
                preview = info->rootGeometry.adjusted(-2, -2, 2, 2).translated(-rect.topLeft());
        const auto withoutPreview = [&](QImage image) {
            image = image.convertToFormat(QImage::Format_RGB32);
            QPainter(&image).fillRect(preview, Qt::black);
            return image;
        };
        const QImage screen = x().grab(rect);
        ASSERT_FALSE(screen.isNull());
        karvo().clearDumps();
        const RunResult request = karvo().run({"capture", "--mode", mode});
        ASSERT_EQ(request.exitCode, 0) << request.err;
        ASSERT_EQ(waitForOverlays(1).size(), 1u) << karvo().instanceOut() << describeWindows();
        const QImage frozen = karvo().waitForDump(name);
        ASSERT_FALSE(frozen.isNull());
        const ImageDiff diff = compareRgb(withoutPreview(screen), withoutPreview(frozen));
        EXPECT_EQ(diff.differing, 0) << "frozen image: " << diff.describe();
        // The keys that end it reach it from now on.
        ASSERT_TRUE(waitForKeyboardGrab()) << "the overlay does not hold the keyboard";
    }

    void drag(const QRect& r) {
        DesktopTest::drag(r.topLeft(), r.topLeft() + QPoint(r.width(), r.height()));
    }

    // The copy this test makes: the clipboard holds nothing before it.
    QImage clipboardPng() {
        const auto png = waitForClipboard("image/png", "");
        return QImage::fromData(QByteArray::fromStdString(png.value_or("")), "PNG")
            .convertToFormat(QImage::Format_RGB32);
    }

    // A region of the root pattern clear of the test window (the upper left on 1280x800).
    QRect region() { return QRect(monitor().rect.topLeft() + QPoint(40, 560), QSize(260, 170)); }
};

// Depth 16 and 30 screens: the overlay, the clipboard's PNG and the saved file show the
// screen's pixels exactly, as at depth 24.
using DepthTest = DisplayCaptureTest;

TEST_P(DepthTest, FrozenImageClipboardAndSavedFileKeepTheScreensPixels) {
    // The harness reads the server's pixels by its own rules; the pattern confirms them.
    const QRect r = region();
    const QImage expected = x().grab(r);
    ASSERT_FALSE(expected.isNull()) << "cannot read the screen at depth " << GetParam().depth;
    for (const QPoint p : {QPoint(0, 0), QPoint(37, 101), QPoint(259, 169)}) {
        const QPoint root = r.topLeft() + p;
        ASSERT_EQ(expected.pixel(p) & 0xffffff,
                  x().pixels().quantize(pattern::root(root.x(), root.y())))
            << "at " << root.x() << "," << root.y();
    }

    const std::string folder = desktop().dir() + "/shots";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(writeFile(desktop().home() + "/.config/app.karvo.Karvo.conf",
                          "[General]\nsaveFolderPath=" + folder + "\n"));
    ASSERT_NO_FATAL_FAILURE(startKarvo());

    // Copy: the overlay paints the frozen image, the clipboard gets the region.
    ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("image"));
    const QImage frozen = karvo().waitForDump(monitor().name);
    ImageDiff onScreen;
    EXPECT_TRUE(waitUntil(
        [&] {
            onScreen = compareRgb(frozen, x().grab(monitor().rect));
            return onScreen.sameSize && onScreen.differing == 0;
        },
        30s, 50ms))
        << "the overlay does not show the frozen image: " << onScreen.describe();
    ASSERT_NO_FATAL_FAILURE(drag(r));
    ASSERT_TRUE(waitForNoOverlay());
    const ImageDiff copied = compareRgb(expected, clipboardPng());
    EXPECT_EQ(copied.differing, 0) << "clipboard: " << copied.describe();

    // Save from the editor: the export renderer's copy of the pixels.
    ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("normal"));
    ASSERT_NO_FATAL_FAILURE(drag(r));
    ASSERT_TRUE(pressKey("ctrl+s"));
    ASSERT_TRUE(waitForNoOverlay());
    std::string saved;
    ASSERT_TRUE(waitUntil(
        [&] {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(folder, ec))
                if (e.path().extension() == ".png")
                    saved = e.path().string();
            return !saved.empty();
        },
        30s, 50ms))
        << karvo().instanceOut();
    const ImageDiff file = compareRgb(
        expected, QImage(QString::fromStdString(saved)).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(file.differing, 0) << "saved file: " << file.describe();
    EXPECT_EQ(karvo().instanceOut().find("falling back"), std::string::npos)
        << karvo().instanceOut();
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DepthTest,
    ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, false, 1280, 800, 16},
                      DesktopConfig{DesktopConfig::Server::xvfb, false, 1280, 800, 24},
                      DesktopConfig{DesktopConfig::Server::xvfb, false, 1280, 800, 30}),
    desktopName);

using ConnectionTest = DisplayCaptureTest;

// In an IPC namespace of its own the server cannot attach Karvo's segments: the capture reads
// the pixels over the socket instead, not through the toolkit's slower grab.
TEST_P(ConnectionTest, SharedMemoryTheServerCannotSeeFallsBackToPlainGetImage) {
    const RunResult probe =
        runCommand({"unshare", "--ipc", "true"}, desktop().environment(), desktop().dir());
    if (probe.exitCode != 0)
        GTEST_SKIP() << "unshare --ipc is not allowed here: " << probe.err;
    ASSERT_NO_FATAL_FAILURE(startKarvo({"unshare", "--ipc"}));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("capture " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("normal"));
        ASSERT_TRUE(pressKey("Escape"));
        ASSERT_TRUE(waitForNoOverlay());
    }
    EXPECT_EQ(karvo().instanceOut().find("falling back"), std::string::npos)
        << karvo().instanceOut();
}

// The X client that freezes the screens: it holds shared-memory segments and no window.
std::optional<xcb_window_t> captureClient(XClient& x) {
    for (const ClientResources& c : x.clients()) {
        const auto shm = c.counts.find("ShmSeg");
        if (shm != c.counts.end() && shm->second > 0 && !c.counts.count("WINDOW"))
            return c.base;
    }
    return std::nullopt;
}

std::string describeClients(XClient& x) {
    std::string s;
    for (const ClientResources& c : x.clients()) {
        char base[16];
        std::snprintf(base, sizeof base, "0x%x:", c.base);
        s += base;
        for (const auto& [type, count] : c.counts)
            s += " " + type + "=" + std::to_string(count);
        s += "\n";
    }
    return s;
}

// `xkill -id` on the capture's own client: one of its first ids is a segment of its own.
bool killCaptureClient(const Desktop& desktop, XClient& x) {
    const std::optional<xcb_window_t> base = captureClient(x);
    if (!base)
        return false;
    for (xcb_window_t id = *base; id < *base + 16; ++id) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", id);
        if (runCommand({"xkill", "-id", hex}, desktop.environment(), desktop.dir()).exitCode == 0)
            return waitUntil([&] { return !captureClient(x); }, 30s);
    }
    return false;
}

// Killed from outside, the capture's connection is replaced on the next capture; when the
// server takes no new client, the toolkit's grab stands in, and the next capture is back on
// the capture's own connection.
TEST_P(ConnectionTest, KilledCaptureConnectionIsReplacedOrTheToolkitGrabStandsIn) {
    if (x().clients().empty())
        GTEST_SKIP() << "the X server has no X-Resource extension";
    ASSERT_NO_FATAL_FAILURE(startKarvo());
    // The warm-up capture a second after start has its connection, so that it cannot come
    // late on a loaded machine and connect again between a kill and the capture after it.
    ASSERT_TRUE(waitUntil([&] { return captureClient(x()).has_value(); }, 30s));
    ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("normal"));
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(waitForNoOverlay());

    // Killed: the next capture connects again.
    ASSERT_TRUE(killCaptureClient(desktop(), x()))
        << "cannot find or kill the capture's client among\n"
        << describeClients(x());
    ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("normal"));
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(waitForNoOverlay());
    std::string out = karvo().instanceOut();
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
    EXPECT_EQ(out.find("falling back"), std::string::npos) << out;
    EXPECT_NE(out.find("reconnected"), std::string::npos) << out;

    // Killed while the server is full: the toolkit's grab.
    ASSERT_TRUE(killCaptureClient(desktop(), x()));
    // The server frees the slots of clients that have just gone (the killed one, xkill) when it
    // gets round to it: slots freed late are taken too, or Karvo would find one.
    std::vector<xcb_connection_t*> fillers;
    int refusals = 0;
    while (refusals < 20 && fillers.size() < 4000) {
        xcb_connection_t* c = xcb_connect(desktop().display().c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            ++refusals;
            std::this_thread::sleep_for(50ms);
            continue;
        }
        fillers.push_back(c);
    }
    ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("normal"));
    for (xcb_connection_t* c : fillers)
        xcb_disconnect(c);
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(waitForNoOverlay());
    out = karvo().instanceOut();
    EXPECT_NE(out.find("falling back"), std::string::npos) << out;

    // Room again: back on a connection of its own.
    const size_t printed = out.size();
    ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("normal"));
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(waitForNoOverlay());
    EXPECT_EQ(karvo().instanceOut().substr(printed).find("falling back"), std::string::npos)
        << karvo().instanceOut();
    EXPECT_TRUE(captureClient(x()));
}

// Docking and undocking: a monitor that changes size is frozen through the segment the
// server has attached already, as long as that one is large enough, and no stale segments of
// the old sizes pile up in the server.
TEST_P(ConnectionTest, MonitorsOfNewSizesReuseTheSegmentsAlreadyAttached) {
    if (x().clients().empty())
        GTEST_SKIP() << "the X server has no X-Resource extension";
    if (findProgram("xrandr").empty())
        GTEST_SKIP() << "xrandr is not installed";
    ASSERT_NO_FATAL_FAILURE(startKarvo());
    // The warm-up capture a second after start is done, so that it overlaps none of ours.
    ASSERT_TRUE(waitUntil([&] { return captureClient(x()).has_value(); }, 30s));
    ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("normal"));
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(waitForNoOverlay());

    for (const QSize size :
         {QSize(1200, 700), QSize(1000, 600), QSize(800, 500), QSize(1240, 780), QSize(640, 400)}) {
        const QRect rect(QPoint(0, 0), size);
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const std::string geometry =
            std::to_string(size.width()) + "/300x" + std::to_string(size.height()) + "/200+0+0";
        // Xvfb replaces no monitor of the same name: the old one goes first.
        runCommand({"xrandr", "--delmonitor", "K"}, desktop().environment(), desktop().dir());
        const RunResult set = runCommand({"xrandr", "--setmonitor", "K", geometry, "screen"},
                                         desktop().environment(), desktop().dir());
        ASSERT_EQ(set.exitCode, 0) << set.err;
        // Karvo hears of the change on its own time: until then it covers the old monitor.
        // Each attempt waits for its frozen image to be written, so that no two captures of
        // the same screen write their dumps at once.
        auto dumped = [&] {
            const auto names = karvo().dumpNames();
            return !names.empty() && std::all_of(names.begin(), names.end(),
                                                 [](const auto& n) { return n.ends_with(".png"); });
        };
        ASSERT_TRUE(waitUntil(
            [&] {
                karvo().clearDumps();
                EXPECT_EQ(karvo().run({"capture"}).exitCode, 0);
                const auto shown = waitForOverlays(1);
                const bool current = shown.size() == 1 && shown[0].rootGeometry == rect;
                EXPECT_TRUE(waitUntil(dumped, 30s));
                pressKey("Escape");
                waitForNoOverlay();
                return current;
            },
            // Each attempt may take seconds on a loaded machine: the bound is for failure only.
            60s, 50ms))
            << "the overlay never covered the new monitor";
        ASSERT_NO_FATAL_FAILURE(captureAndCheckFrozen("normal", "K", rect));
        ASSERT_TRUE(pressKey("Escape"));
        ASSERT_TRUE(waitForNoOverlay());
    }
    // Every size fitted into the segment of the first, full-screen capture; a second one is
    // made only when the frame before was still held (the test's dump of it), where keeping
    // exact sizes would have pinned one per size.
    std::map<std::string, std::uint32_t> held;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const ClientResources& c : x().clients())
                if (c.counts.count("ShmSeg") && !c.counts.count("WINDOW"))
                    held = c.counts;
            return !held.empty();
        },
        30s));
    EXPECT_LE(held["ShmSeg"], 2u) << describeClients(x());
    EXPECT_EQ(karvo().instanceOut().find("falling back"), std::string::npos)
        << karvo().instanceOut();
}

INSTANTIATE_TEST_SUITE_P(Desktops, ConnectionTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, false, 1280,
                                                         800}),
                         desktopName);

// A display of two X screens (":N.0" and ":N.1", no Xinerama): each is frozen from its own root
// window, although the monitors of both are named "screen".
using XScreensTest = DisplayCaptureTest;

// Fills the root window of X screen `number` with one colour.
bool fillRoot(const std::string& display, int number, uint32_t pixel) {
    int ignored = 0;
    xcb_connection_t* c = xcb_connect((display + "." + std::to_string(number)).c_str(), &ignored);
    bool done = false;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number && it.rem; ++i)
        xcb_screen_next(&it);
    if (!xcb_connection_has_error(c) && it.rem) {
        const xcb_window_t root = it.data->root;
        xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c, 0, root, 0, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
        done = true;
    }
    xcb_disconnect(c);
    return done;
}

TEST_P(XScreensTest, EachXScreenIsFrozenFromItsOwnRoot) {
    ASSERT_TRUE(fillRoot(desktop().display(), 1, 0x0000ff)) << "no second X screen";
    ASSERT_NO_FATAL_FAILURE(startKarvo());
    const RunResult request = karvo().run({"capture", "--mode", "image"});
    ASSERT_EQ(request.exitCode, 0) << request.err;
    // Screen 0 shows the pattern (and its window), screen 1 is blue.
    const QImage first = karvo().waitForDump(monitor().name);
    const QImage second = karvo().waitForDump(monitor().name + "-1");
    ASSERT_FALSE(second.isNull()) << karvo().instanceOut() << karvo().instanceErr();
    QImage blue(second.size(), QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    EXPECT_EQ(compareRgb(blue, second).differing, 0) << compareRgb(blue, second).describe();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(compareRgb(x().grab(monitor().rect), first).differing, 0);

    // A region picked on screen 1 is copied with screen 1's pixels.
    ASSERT_TRUE(xdotool({"mousemove", "--screen", "1", "100", "100", "mousedown", "1"}));
    ASSERT_TRUE(xdotool({"mousemove", "--screen", "1", "200", "160"}));
    ASSERT_TRUE(xdotool({"mousemove", "--screen", "1", "300", "220", "mouseup", "1"}));
    const QImage copied = clipboardPng();
    ASSERT_FALSE(copied.isNull()) << karvo().instanceOut();
    EXPECT_EQ(copied.size(), QSize(200, 120));
    EXPECT_EQ(compareRgb(blue.copy(0, 0, copied.width(), copied.height()), copied).differing, 0)
        << "clipboard: " << compareRgb(blue.copy(0, 0, 200, 120), copied).describe();
}

INSTANTIATE_TEST_SUITE_P(Desktops, XScreensTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, false, 1280,
                                                         800, 24, 2}),
                         desktopName);

} // namespace
} // namespace karvo::e2e
