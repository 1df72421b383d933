// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up on real X servers: the settings window after a plain launch, on the pointer's
// monitor, and none after a login start or a capture start.
#include "harness/DesktopTest.h"

#include <algorithm>

namespace karvo::e2e {
namespace {

class LifecycleTest : public DesktopTest {
protected:
    // The settings window, managed or not.
    std::optional<xcb_window_t> settingsWindow() {
        const auto w =
            findClientWindow([](const std::string& name) { return name == "Karvo Settings"; });
        return w ? std::optional(w->id) : std::nullopt;
    }
    bool settingsShown(Millis timeout) {
        return waitUntil([&] { return settingsWindow().has_value(); }, timeout);
    }
};

// Its 450 by 260 points in the monitor's pixels (taller on the first run, by the line above
// the tabs), centred on the monitor: its centre as far from the monitor's as the window
// manager's frame and rounding at scale 2 make it.
bool centredOn(const QRect& window, const ExpectedMonitor& m, bool firstRun = false) {
    const QPoint d = window.center() - m.rect.center();
    const int slack = 30 * m.scale;
    const bool sized = firstRun ? window.width() == 450 * m.scale && window.height() > 260 * m.scale
                                : window.size() == QSize(450, 260) * m.scale;
    return sized && std::abs(d.x()) <= slack && std::abs(d.y()) <= slack;
}

std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST_P(LifecycleTest, APlainLaunchShowsTheSettingsOnThePointersMonitor) {
    const ExpectedMonitor& last = monitors().back();
    ASSERT_TRUE(movePointer(last.rect.center() + QPoint(37, 41)));
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error, {})) << error;

    ASSERT_TRUE(settingsShown(30s)) << describeWindows();
    const xcb_window_t window = *settingsWindow();
    EXPECT_FALSE(x().info(window)->overrideRedirect) << "the settings window is an ordinary window";
    // The program's icon for the taskbar, as pixels of some size.
    const std::vector<std::uint32_t> icon = x().valuesProperty(window, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u) << "no _NET_WM_ICON";
    EXPECT_GT(icon[0], 0u);
    EXPECT_GT(icon[1], 0u);
    // Read up to 1024 values: the first picture, or as much of it.
    EXPECT_GE(icon.size(), std::min<std::size_t>(2u + std::size_t(icon[0]) * icon[1], 1024u));
    std::optional<QRect> placed;
    // The first run: the line above the tabs makes it taller.
    EXPECT_TRUE(waitUntil(
        [&] {
            placed = x().rootGeometry(window);
            return placed && centredOn(*placed, last, true);
        },
        30s))
        << (placed ? describe(*placed) : "gone");
    if (placed) {
        const QImage settled = settledGrab(*placed);
        ASSERT_FALSE(settled.isNull()) << "the window never stood still";
        ASSERT_NO_FATAL_FAILURE(savePicture(settled, KARVO_E2E_SETTINGS_SHOT_DIR,
                                            GetParam().label() + "-first-run.png"));
    }

    // Asked for again on the same monitor: it stays where it is, and stays one window.
    const RunResult reopen = karvo().run({});
    EXPECT_EQ(reopen.exitCode, 0) << reopen.err;
    x().sync();
    EXPECT_EQ(settingsWindow(), window);
    EXPECT_EQ(x().rootGeometry(window), placed);

    // Asked for on the other monitor, of another scale, and back: it follows at each one's
    // scale.
    if (monitors().size() > 1) {
        for (const ExpectedMonitor* m : {&monitors().front(), &last}) {
            SCOPED_TRACE(m->name);
            ASSERT_TRUE(movePointer(m->rect.center()));
            ASSERT_EQ(karvo().run({}).exitCode, 0);
            EXPECT_TRUE(waitUntil(
                [&] {
                    placed = x().rootGeometry(window);
                    return placed && centredOn(*placed, *m, true);
                },
                30s))
                << (placed ? describe(*placed) : "gone");
        }
    }
}

TEST_P(LifecycleTest, ALoginOrCaptureStartOpensNoSettingsWindow) {
    std::string error;
    // At login.
    ASSERT_TRUE(karvo().startInstance(&error, {"--autostart"})) << error;
    EXPECT_FALSE(settingsShown(1s)) << "a settings window after a login start";
    // No notification server on this desktop's bus: said once, and the start goes on.
    EXPECT_TRUE(waitUntil(
        [&] {
            return karvo().instanceOut().find("Notification permission error: ") !=
                   std::string::npos;
        },
        30s))
        << karvo().instanceOut();
    ASSERT_EQ(karvo().run({"quit"}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return !karvo().instance()->running(); }, 30s));

    // Started by `karvo capture`: the capture, and no window over it.
    auto capture = karvo().spawn({"capture"}, &error);
    ASSERT_TRUE(capture) << error;
    ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size()) << describeWindows();
    EXPECT_FALSE(settingsShown(1s));
    ASSERT_NO_FATAL_FAILURE(cancelCapture());

    // Reopening it shows the settings.
    ASSERT_EQ(karvo().run({}).exitCode, 0);
    EXPECT_TRUE(settingsShown(30s)) << describeWindows();
    ASSERT_EQ(karvo().run({"quit"}).exitCode, 0);
    EXPECT_TRUE(waitUntil([&] { return !capture->running(); }, 30s));
}

INSTANTIATE_TEST_SUITE_P(Desktops, LifecycleTest, ::testing::ValuesIn(allDesktops()), desktopName);

} // namespace
} // namespace karvo::e2e
