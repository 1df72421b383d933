// SPDX-License-Identifier: GPL-3.0-or-later
// Karvo in a Wayland session: sway on its headless backend, observed from outside through
// the frozen images the instance dumps, the compositor's own output, the clipboard and
// Karvo's messages.

#include "harness/Desktop.h"
#include "harness/Karvo.h"
#include "harness/SwayDesktop.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace karvo::e2e {
namespace {

class WaylandTest : public ::testing::Test {
protected:
    // Starts the desktop; a missing program makes the test skipped, never passed. Tests go
    // on only when it is ready().
    void startDesktop(SwayConfig config) {
        desktop_ = std::make_unique<SwayDesktop>(std::move(config));
        if (const std::string missing = desktop_->missingPrerequisite(); !missing.empty())
            GTEST_SKIP() << missing;
        std::string error;
        ASSERT_TRUE(desktop_->start(&error)) << error;
        karvo_ = std::make_unique<Karvo>(*desktop_);
        // Qt's Wayland plugin leaves allocations at exit (wayland-lsan.supp names them); they
        // come through libwayland, which keeps no frame pointers, so only the slow unwinder
        // reaches the frames the suppressions name.
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            karvo_->setVariable("ASAN_OPTIONS", std::string(asan) + ":fast_unwind_on_malloc=0");
        if (std::getenv("LSAN_OPTIONS"))
            karvo_->setVariable("LSAN_OPTIONS", std::string("suppressions=") +
                                                    KARVO_E2E_WAYLAND_LSAN_SUPP +
                                                    ":print_suppressions=0");
    }

    void TearDown() override {
        if (!desktop_ || desktop_->dir().empty())
            return;
        if (HasFailure()) {
            desktop_->keepFiles();
            std::string report = "files kept in " + desktop_->dir() + "\n" + desktop_->logs();
            if (karvo_)
                report += "--- karvo stdout\n" + karvo_->instanceOut() + "--- karvo stderr\n" +
                          karvo_->instanceErr();
            ADD_FAILURE() << report;
        }
        karvo_.reset();
        keyboard_.reset();
        pointer_.reset();
        desktop_.reset();
    }

    // A pointer and a keyboard for the seat, which the headless backend lacks. Both stay
    // for the whole test: a client that sees a device come and go with each key would miss
    // the key.
    void addInput() {
        std::string error;
        pointer_ = Process::start({{KARVO_E2E_WAYLAND_POINTER},
                                   desktop_->environment(),
                                   {},
                                   {desktop_->dir() + "/pointer.log"},
                                   3},
                                  &error);
        ASSERT_TRUE(pointer_) << error;
        ASSERT_TRUE(pointer_->readLine(10s)) << readFile(desktop_->dir() + "/pointer.log");
        keyboard_ = Process::start({{"wtype", "-s", "86400000"},
                                    desktop_->environment(),
                                    {},
                                    {desktop_->dir() + "/keyboard.log"},
                                    -1},
                                   &error);
        ASSERT_TRUE(keyboard_) << error;
        ASSERT_TRUE(waitUntil(
            [&] {
                std::string seats;
                return desktop_->swaymsg({"-t", "get_seats", "--raw"}, &seats) &&
                       seats.find("\"keyboard\"") != std::string::npos &&
                       seats.find("\"pointer\"") != std::string::npos;
            },
            10s, 10ms))
            << "the seat has no keyboard and pointer";
    }
    bool cursor(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"seat", "seat0", "cursor"};
        argv.insert(argv.end(), args.begin(), args.end());
        return desktop_->swaymsg(argv);
    }
    bool moveTo(QPoint layout) {
        return cursor({"set", std::to_string(layout.x()), std::to_string(layout.y())});
    }
    // A left-button drag in layout points.
    bool drag(QPoint from, QPoint to) {
        QRect layout;
        for (const auto& o : desktop_->outputs())
            layout |= o.logical;
        std::vector<std::string> argv = {KARVO_E2E_WAYLAND_POINTER, "drag"};
        for (int v : {layout.right() + 1, layout.bottom() + 1, from.x(), from.y(), to.x(), to.y()})
            argv.push_back(std::to_string(v));
        return runCommand(argv, desktop_->environment(), desktop_->dir()).exitCode == 0;
    }
    bool key(const std::string& name) {
        return runCommand({"wtype", "-k", name}, desktop_->environment(), desktop_->dir())
                   .exitCode == 0;
    }

    std::vector<SwayWindow> overlays() {
        std::vector<SwayWindow> found = desktop_->windows();
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](const SwayWindow& w) { return w.title != "Karvo Capture"; }),
                    found.end());
        return found;
    }
    // True once every output shows one full-screen overlay of its own; false at the deadline.
    bool waitForOverlayOnEveryOutput(std::string* why) {
        return waitUntil(
            [&] {
                const auto now = overlays();
                for (const auto& o : desktop_->outputs()) {
                    const auto on = std::count_if(now.begin(), now.end(), [&](const SwayWindow& w) {
                        return w.output == o.name && w.fullscreen && w.visible &&
                               w.rect == o.logical;
                    });
                    if (on != 1) {
                        *why = "no full-screen overlay (or more than one) covers " + o.name;
                        return false;
                    }
                }
                return now.size() == desktop_->outputs().size();
            },
            30s, 10ms);
    }

    // What the clipboard offers as this type, read with wl-paste.
    QByteArray paste(const std::string& type) {
        const RunResult r = runCommand({"wl-paste", "--no-newline", "--type", type},
                                       desktop_->environment(), desktop_->dir());
        return r.exitCode == 0 ? QByteArray::fromStdString(r.out) : QByteArray();
    }

    bool ready() const { return karvo_ != nullptr; }
    SwayDesktop& desktop() { return *desktop_; }
    Karvo& karvo() { return *karvo_; }

    // Two outputs side by side, the right one at scale 2.
    static SwayConfig twoOutputs() {
        return {{{"HEADLESS-1", QRect(0, 0, 1920, 1080), 1},
                 {"HEADLESS-2", QRect(1920, 0, 960, 540), 2}}};
    }

    // How many pixels of the image are not the output's wallpaper.
    static int wallpaperMismatches(const QImage& image, const SwayOutput& output) {
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += (image.pixel(x, y) & 0xffffff) != SwayDesktop::wallpaper(output, x, y);
        return differing;
    }

private:
    std::unique_ptr<SwayDesktop> desktop_;
    std::unique_ptr<Karvo> karvo_;
    std::unique_ptr<Process> pointer_;
    std::unique_ptr<Process> keyboard_;
};

TEST_F(WaylandTest, EveryOutputFreezesAtItsPixelSizeWithItsExactPixels) {
    startDesktop(twoOutputs());
    if (!ready())
        return;
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const RunResult request = karvo().run({"capture", "--mode", "image"});
    EXPECT_EQ(request.exitCode, 0) << request.err;
    for (const auto& o : desktop().outputs()) {
        SCOPED_TRACE(o.name);
        const QImage frozen = karvo().waitForDump(o.name);
        ASSERT_FALSE(frozen.isNull()) << "no frozen image";
        EXPECT_EQ(frozen.size(), o.pixelSize());
        EXPECT_EQ(wallpaperMismatches(frozen, o), 0);
    }
}

TEST_F(WaylandTest, OneFullScreenOverlayPerOutputAndEscapeEndsThem) {
    startDesktop(twoOutputs());
    if (!ready())
        return;
    ASSERT_NO_FATAL_FAILURE(addInput());
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_EQ(karvo().run({"capture"}).exitCode, 0);
    std::string why;
    ASSERT_TRUE(waitForOverlayOnEveryOutput(&why)) << why;
    // Whichever overlay holds the keyboard, Escape reaches it.
    ASSERT_TRUE(waitUntil([&] {
        const auto now = overlays();
        return std::any_of(now.begin(), now.end(), [](const SwayWindow& w) { return w.focused; });
    }));
    ASSERT_TRUE(key("Escape"));
    EXPECT_TRUE(waitUntil([&] { return overlays().empty(); }, 30s));
    EXPECT_EQ(karvo().run({"quit"}).exitCode, 0);
    EXPECT_EQ(karvo().instance()->wait(10s), 0);
}

TEST_F(WaylandTest, CopyImageOfARegionOnEachOutputGivesItsExactPixels) {
    startDesktop(twoOutputs());
    if (!ready())
        return;
    ASSERT_NO_FATAL_FAILURE(addInput());
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    for (const auto& o : desktop().outputs()) {
        SCOPED_TRACE(o.name);
        // A region of 300 x 200 points from (100, 120) of the output.
        const QPoint from = o.logical.topLeft() + QPoint(100, 120);
        const QPoint to = from + QPoint(300, 200);
        // The headless outputs draw the pointer into their pixels: keep it off the region.
        ASSERT_TRUE(moveTo(from - QPoint(60, 60)));
        karvo().clearDumps();
        ASSERT_EQ(karvo().run({"capture", "--mode", "image"}).exitCode, 0);
        std::string why;
        ASSERT_TRUE(waitForOverlayOnEveryOutput(&why)) << why;
        ASSERT_FALSE(karvo().waitForDump(o.name).isNull());
        // The compositor lists a window a moment before its surface takes pointer events,
        // and a drag that starts on no surface reaches none: drag until the copy ends it.
        ASSERT_TRUE(waitUntil(
            [&] { return drag(from, to) && waitUntil([&] { return overlays().empty(); }, 1s); },
            30s))
            << "the copy did not end";

        QImage copied;
        ASSERT_TRUE(waitUntil(
            [&] {
                copied = QImage::fromData(paste("image/png"), "PNG");
                return copied.size() == QSize(300, 200) * o.scale;
            },
            30s))
            << "clipboard image " << copied.width() << "x" << copied.height();
        int differing = 0;
        for (int y = 0; y < copied.height(); ++y)
            for (int x = 0; x < copied.width(); ++x)
                differing += (copied.pixel(x, y) & 0xffffff) !=
                             SwayDesktop::wallpaper(o, 100 * o.scale + x, 120 * o.scale + y);
        EXPECT_EQ(differing, 0);
    }
    // The copy stays on the clipboard after the overlays went, while Karvo runs.
    EXPECT_FALSE(paste("image/png").isEmpty());
}

// The desktop's own portals (xdg-desktop-portal with its wlr and gtk backends, pipewire):
// every capture through the screenshot portal freezes each output at its pixel size. That
// portal renders the whole layout at the largest scale, so the output of that scale comes
// back exact and the others resampled. The same portal has no global shortcuts here, which
// Karvo names.
TEST_F(WaylandTest, TheDesktopsScreenshotPortalFreezesEveryOutputAtItsPixelSize) {
    SwayConfig config = twoOutputs();
    config.portals = true;
    startDesktop(config);
    if (!ready())
        return;
    ASSERT_NO_FATAL_FAILURE(addInput());
    karvo().setVariable("KARVO_WAYLAND_CAPTURE", "portal");
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    int largest = 1;
    for (const auto& o : desktop().outputs())
        largest = std::max(largest, o.scale);
    // Twice: the second capture finds nothing left over from the first.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        karvo().clearDumps();
        ASSERT_EQ(karvo().run({"capture", "--mode", "image"}).exitCode, 0);
        for (const auto& o : desktop().outputs()) {
            SCOPED_TRACE(o.name);
            const QImage frozen = karvo().waitForDump(o.name, 60s);
            ASSERT_FALSE(frozen.isNull()) << "no frozen image\n" << karvo().instanceOut();
            EXPECT_EQ(frozen.size(), o.pixelSize());
            if (o.scale == largest) {
                EXPECT_EQ(wallpaperMismatches(frozen, o), 0);
                continue;
            }
            // Resampled: nearly every pixel close to the wallpaper's.
            int far = 0;
            for (int y = 0; y < frozen.height(); ++y)
                for (int x = 0; x < frozen.width(); ++x) {
                    const QRgb got = frozen.pixel(x, y);
                    const QRgb want = SwayDesktop::wallpaper(o, x, y);
                    far += std::abs(qRed(got) - qRed(want)) > 8 ||
                           std::abs(qGreen(got) - qGreen(want)) > 8 ||
                           std::abs(qBlue(got) - qBlue(want)) > 8;
                }
            EXPECT_LT(far, frozen.width() * frozen.height() / 20);
        }
        std::string why;
        ASSERT_TRUE(waitForOverlayOnEveryOutput(&why)) << why;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto now = overlays();
                return std::any_of(now.begin(), now.end(),
                                   [](const SwayWindow& w) { return w.focused; });
            },
            30s));
        ASSERT_TRUE(key("Escape"));
        ASSERT_TRUE(waitUntil([&] { return overlays().empty(); }, 30s));
    }
    EXPECT_NE(karvo().instanceOut().find("Global shortcuts: the desktop offers no shortcut portal"),
              std::string::npos)
        << karvo().instanceOut();
    EXPECT_EQ(karvo().run({"quit"}).exitCode, 0);
    EXPECT_EQ(karvo().instance()->wait(10s), 0);
}

TEST_F(WaylandTest, APortalThatRefusesShowsThePermissionWindowAndFreezesNothing) {
    startDesktop(twoOutputs());
    if (!ready())
        return;
    ASSERT_NO_FATAL_FAILURE(addInput());
    std::string error;
    auto portal = Process::start({{KARVO_E2E_PORTAL_STUB},
                                  desktop().environment(),
                                  {},
                                  {desktop().dir() + "/portal.log"},
                                  3},
                                 &error);
    ASSERT_TRUE(portal) << error;
    ASSERT_TRUE(portal->readLine(10s)) << readFile(desktop().dir() + "/portal.log");
    karvo().setVariable("KARVO_WAYLAND_CAPTURE", "portal");
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const std::string notice = "Screen recording permission is missing";
    auto panels = [&] {
        std::vector<SwayWindow> found = desktop().windows();
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](const SwayWindow& w) { return w.title != "Karvo"; }),
                    found.end());
        return found;
    };
    // Each request asks again and is refused again: nothing stays stuck, and the second
    // refusal brings the same panel forward instead of a second one.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(karvo().run({"capture", "--mode", "image"}).exitCode, 0);
        EXPECT_TRUE(waitUntil(
            [&] {
                const std::string out = karvo().instanceOut();
                size_t count = 0;
                for (auto at = out.find(notice); at != std::string::npos;
                     at = out.find(notice, at + 1))
                    ++count;
                return count == static_cast<size_t>(round);
            },
            30s))
            << karvo().instanceOut();
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto now = panels();
                return now.size() == 1 && now.front().visible && now.front().rect.width() > 0;
            },
            30s))
            << "the permission window is not on screen";
    }
    EXPECT_TRUE(overlays().empty());
    EXPECT_TRUE(karvo().dumpNames().empty());

    // The picture a user sees, kept for a person to judge.
    const auto shown = panels();
    ASSERT_EQ(shown.size(), 1u);
    for (const auto& o : desktop().outputs()) {
        if (o.name != shown.front().output)
            continue;
        QImage screen;
        ASSERT_TRUE(waitUntil(
            [&] {
                screen = desktop().grab(o);
                return !screen.isNull() && wallpaperMismatches(screen, o) > 0;
            },
            30s))
            << "the panel is not drawn on " << o.name;
        const QRect panel = shown.front().rect.translated(-o.logical.topLeft());
        const QImage picture =
            screen.copy(QRect(panel.topLeft() * o.scale, panel.size() * o.scale));
        std::filesystem::create_directories(KARVO_E2E_WAYLAND_SHOT_DIR);
        EXPECT_TRUE(picture.save(QStringLiteral(KARVO_E2E_WAYLAND_SHOT_DIR) +
                                 QStringLiteral("/permission-window.png")));
        // Drawn: most of the panel is not the wallpaper behind it.
        EXPECT_GT(wallpaperMismatches(screen, o),
                  panel.width() * panel.height() * o.scale * o.scale / 2);
    }
    // Escape is its Cancel.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = panels();
            return !now.empty() && now.front().focused;
        },
        30s))
        << "the permission window does not hold the keyboard";
    ASSERT_TRUE(key("Escape"));
    EXPECT_TRUE(waitUntil([&] { return panels().empty(); }, 30s));
    EXPECT_EQ(karvo().run({"quit"}).exitCode, 0);
    EXPECT_EQ(karvo().instance()->wait(10s), 0);
}

// An X11 client in a Wayland session sees only other X11 clients: Karvo says so and freezes
// nothing. The X server stands in for XWayland.
TEST(XWaylandSession, KarvoSaysHowToStartItAndCapturesNothing) {
    Desktop desktop({DesktopConfig::Server::xvfb, false});
    if (const std::string missing = desktop.missingPrerequisite(); !missing.empty())
        GTEST_SKIP() << missing;
    std::string error;
    ASSERT_TRUE(desktop.start(&error)) << error;
    Karvo karvo(desktop);
    karvo.setVariable("WAYLAND_DISPLAY", "wayland-0");
    karvo.setVariable("XDG_SESSION_TYPE", "wayland");
    karvo.setVariable("QT_QPA_PLATFORM", "xcb");
    ASSERT_TRUE(karvo.startInstance(&error)) << error;
    const RunResult request = karvo.run({"capture", "--mode", "image"});
    EXPECT_EQ(request.exitCode, 0) << request.err;
    const std::string notice = "Karvo runs on X11 inside a Wayland session; start it with "
                               "QT_QPA_PLATFORM=wayland";
    // Once at the start and once for the request.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string out = karvo.instanceOut();
            const auto first = out.find(notice);
            return first != std::string::npos && out.find(notice, first + 1) != std::string::npos;
        },
        10s))
        << karvo.instanceOut();
    EXPECT_EQ(karvo.run({"quit"}).exitCode, 0);
    EXPECT_EQ(karvo.instance()->wait(10s), 0);
    EXPECT_TRUE(karvo.dumpNames().empty()) << "a frame was frozen through X11";
    if (HasFailure())
        desktop.keepFiles();
}

} // namespace
} // namespace karvo::e2e
