// SPDX-License-Identifier: GPL-3.0-or-later
// `karvo capture` on real X servers, observed from outside: the windows and pixels the server
// has, the focus, the frozen images the instance dumps, the exit codes.

#include "harness/DesktopTest.h"
#include "harness/Pattern.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace karvo::e2e {
namespace {

using CaptureTest = DesktopTest;

// A point of the root pattern on the monitor, clear of the test window.
QPoint patternPoint(const QRect& monitor, const QRect& window) {
    const QPoint p = monitor.topLeft() + QPoint(90, monitor.height() - 110);
    return window.adjusted(-40, -40, 40, 40).contains(p) ? monitor.topLeft() + QPoint(90, 90) : p;
}

// A request written straight to the instance's socket: no process to start between the step
// before and this one.
bool requestCapture(const std::string& socketPath) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const std::string line = "capture normal\n";
    const bool sent =
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    char answer[16] = {};
    const bool taken = sent && recv(fd, answer, sizeof answer - 1, 0) > 0 &&
                       std::string(answer).rfind("ok", 0) == 0;
    close(fd);
    return taken;
}

// `image` (a monitor's pixels) with the test window and its frame blanked: a window manager
// repaints the frame as the focus comes and goes, in its own time.
QImage withoutWindow(QImage image, const QRect& monitor, const QRect& window) {
    image = image.convertToFormat(QImage::Format_RGB32);
    QPainter(&image).fillRect(window.adjusted(-40, -40, 40, 40).translated(-monitor.topLeft()),
                              Qt::black);
    return image;
}

TEST_P(CaptureTest, OverlaysCoverEveryMonitorWithItsFrozenPixels) {
    const QRect window = patternRect();
    const QPoint pointer = patternPoint(monitors().back().rect, window);
    ASSERT_TRUE(movePointer(pointer));

    // What the screen showed at the freeze: the known pattern and the test window.
    std::vector<QImage> before;
    for (const auto& m : monitors())
        before.push_back(x().grab(m.rect));
    const QPoint half(window.width() / 2, window.height() / 2);
    const QPoint inWindow = window.topLeft() + half - monitors().back().rect.topLeft();
    ASSERT_EQ(before.back().pixel(inWindow) & 0xffffff, pattern::window(half.x(), half.y()))
        << "the test window is not on screen";
    ASSERT_EQ(before.front().pixel(5, 5) & 0xffffff, pattern::panelColour)
        << "the panel is not on screen";

    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const RunResult request = karvo().run({"capture"});
    EXPECT_EQ(request.exitCode, 0) << request.err;

    const auto shown = waitForOverlays(monitors().size());
    ASSERT_EQ(shown.size(), monitors().size()) << describeWindows();
    for (const auto& m : monitors()) {
        SCOPED_TRACE("monitor " + m.name);
        const auto covering = std::count_if(shown.begin(), shown.end(), [&](const WindowInfo& w) {
            return w.rootGeometry == m.rect;
        });
        EXPECT_EQ(covering, 1) << "no overlay (or more than one) covers the monitor exactly";
    }
    for (const auto& w : shown) {
        EXPECT_TRUE(w.overrideRedirect) << "an overlay is managed, so panels may cover it";
        EXPECT_EQ(w.wmClass, "karvo,Karvo");
    }
    // Nothing visible is stacked above an overlay it meets: not the panel, not the test window.
    const auto stack = x().topLevels();
    for (size_t i = 0; i < stack.size(); ++i) {
        if (!stack[i].viewable || stack[i].name != overlayTitle)
            continue;
        for (size_t j = i + 1; j < stack.size(); ++j) {
            const WindowInfo& w = stack[j];
            EXPECT_FALSE(w.viewable && w.name != overlayTitle &&
                         w.rootGeometry.intersects(stack[i].rootGeometry))
                << "\"" << w.name << "\" (0x" << std::hex << w.id << ") is above an overlay";
        }
    }

    for (size_t i = 0; i < monitors().size(); ++i) {
        const ExpectedMonitor& m = monitors()[i];
        SCOPED_TRACE("monitor " + m.name);
        const QImage frozen = karvo().waitForDump(m.name);
        ASSERT_FALSE(frozen.isNull()) << "no frozen image for " << m.name;
        // Native pixels, at scale 2 as well: twice the monitor's size in points.
        EXPECT_EQ(frozen.width(), m.rect.width());
        EXPECT_EQ(frozen.height(), m.rect.height());
        const ImageDiff content = compareRgb(before[i], frozen);
        EXPECT_EQ(content.differing, 0) << content.describe();

        if (i + 1 == monitors().size()) {
            // No pointer in the picture: the pattern goes on unbroken where it stood.
            long wrong = 0;
            for (int dy = -20; dy <= 20; ++dy)
                for (int dx = -20; dx <= 20; ++dx) {
                    const QPoint root = pointer + QPoint(dx, dy);
                    const QPoint local = root - m.rect.topLeft();
                    wrong += (frozen.pixel(local) & 0xffffff) != pattern::root(root.x(), root.y());
                }
            EXPECT_EQ(wrong, 0) << "the pointer (or something else) is in the frozen image";
        }

        // The overlay itself paints the frozen picture: cover part of it, uncover it, and the
        // server must show the frozen pixels again, one to one at either scale.
        const QRect probe(m.rect.center() - QPoint(150, 100), QSize(300, 200));
        x().destroyWindow(x().mapSolidWindow(probe, 0xff00ff));
        ImageDiff onScreen;
        const bool repainted = waitUntil(
            [&] {
                onScreen = compareRgb(frozen, x().grab(m.rect));
                return onScreen.sameSize && onScreen.differing == 0;
            },
            30s, 50ms);
        EXPECT_TRUE(repainted) << "the overlay does not show the frozen image: "
                               << onScreen.describe();
    }
}

TEST_P(CaptureTest, EscapeRemovesEveryOverlayAndReturnsTheFocus) {
    // The monitor under the pointer is the last one: its overlay must be the one with the keys.
    const ExpectedMonitor& start = monitors().back();
    ASSERT_TRUE(movePointer(patternPoint(start.rect, patternRect())));
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;

    // Twice: the first capture must leave nothing behind that spoils the next.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("capture " + std::to_string(round));
        ASSERT_EQ(karvo().run({"capture"}).exitCode, 0);
        const auto shown = waitForOverlays(monitors().size());
        ASSERT_EQ(shown.size(), monitors().size()) << describeWindows();
        const auto key = std::find_if(shown.begin(), shown.end(), [&](const WindowInfo& w) {
            return w.rootGeometry == start.rect;
        });
        ASSERT_NE(key, shown.end());
        EXPECT_TRUE(waitUntil([&] { return x().inputFocus() == key->id; }, 30s))
            << "the overlay under the pointer did not take the focus";
        EXPECT_TRUE(waitUntil([&] { return x().keyboardGrabbedElsewhere(); }, 30s))
            << "the overlay does not hold the keyboard";

        ASSERT_TRUE(pressKey("Escape"));
        EXPECT_TRUE(waitForNoOverlay()) << overlays().size() << " overlays still mapped";
        EXPECT_TRUE(waitUntil([&] { return hasFocus(patternWindow()); }, 30s))
            << "the focus went to 0x" << std::hex << x().inputFocus();
        EXPECT_FALSE(x().keyboardGrabbedElsewhere()) << "the keyboard is still grabbed";
    }
    EXPECT_EQ(karvo().instanceOutSinceLaunch(), "") << "a cancel prints nothing";
}

TEST_P(CaptureTest, RequestDuringACaptureChangesNothing) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_EQ(karvo().run({"capture"}).exitCode, 0);
    const auto shown = waitForOverlays(monitors().size());
    ASSERT_EQ(shown.size(), monitors().size()) << describeWindows();
    for (const auto& m : monitors())
        ASSERT_FALSE(karvo().waitForDump(m.name).isNull());
    ASSERT_TRUE(waitUntil([&] { return x().keyboardGrabbedElsewhere(); }, 30s));
    const xcb_window_t focus = x().inputFocus();
    std::set<xcb_window_t> ids;
    for (const auto& w : shown)
        ids.insert(w.id);
    karvo().clearDumps();
    const std::string outBefore = karvo().instanceOut();

    // Both requests are taken (exit 0) and ignored.
    EXPECT_EQ(karvo().run({"capture", "--mode", "image"}).exitCode, 0);
    EXPECT_EQ(karvo().run({"capture"}).exitCode, 0);
    // An accepted request would freeze the screens within a few tens of milliseconds.
    usleep(600 * 1000);

    std::set<xcb_window_t> after;
    for (const auto& w : x().topLevels())
        if (w.name == overlayTitle)
            after.insert(w.id);
    EXPECT_EQ(after, ids) << "overlays were added or replaced";
    EXPECT_EQ(overlays().size(), monitors().size());
    EXPECT_TRUE(karvo().dumpNames().empty()) << "the screens were frozen again";
    EXPECT_EQ(x().inputFocus(), focus);
    EXPECT_EQ(karvo().instanceOut(), outBefore) << "a refused request prints nothing";

    // Still the one capture: a single Escape ends it.
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(waitForNoOverlay());
    EXPECT_TRUE(waitUntil([&] { return hasFocus(patternWindow()); }, 30s));
}

// A capture asked for the moment the previous one ended froze that one's overlay: the veil,
// the selection, its size label and the toolbar were in the new picture.
TEST_P(CaptureTest, ACaptureRightAfterAnotherFreezesNothingOfTheFirst) {
    const QRect window = patternRect();
    std::vector<QImage> before;
    for (const auto& m : monitors())
        before.push_back(withoutWindow(x().grab(m.rect), m.rect, window));
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(openCapture());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("capture " + std::to_string(round + 1));
        // A large selection: the editor shows it with its label and toolbar, and starts
        // reading its text.
        const ExpectedMonitor& m = monitors().front();
        const QRect selection = regionOn(m, QSize(600, 400));
        const size_t printed = karvo().instanceOut().size();
        drag(selection.topLeft(), selection.bottomRight());
        ASSERT_TRUE(waitUntil(
            [&] {
                return karvo().instanceOut().find("Selection complete", printed) !=
                       std::string::npos;
            },
            30s))
            << "the selection was not reported";
        // The next request as soon as the overlay has let go of the keyboard: that is when
        // Escape has been handled.
        ASSERT_TRUE(pressKey("Escape"));
        ASSERT_TRUE(waitUntil([&] { return !x().keyboardGrabbedElsewhere(); }, 30s, 1ms));
        ASSERT_TRUE(requestCapture(karvo().socketPath()));

        for (size_t i = 0; i < monitors().size(); ++i) {
            const ExpectedMonitor& shown = monitors()[i];
            SCOPED_TRACE("monitor " + shown.name);
            const QImage frozen = karvo().waitForDump(shown.name);
            ASSERT_FALSE(frozen.isNull()) << "no frozen image of " << shown.name;
            const ImageDiff diff = compareRgb(before[i], withoutWindow(frozen, shown.rect, window));
            EXPECT_EQ(diff.differing, 0)
                << "the first overlay is in the picture: " << diff.describe();
        }
        ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size());
        karvo().clearDumps();
        ASSERT_TRUE(waitForKeyboardGrab());
    }
    ASSERT_NO_FATAL_FAILURE(cancelCapture());
}

TEST_P(CaptureTest, CaptureWithoutAnInstanceBecomesItAndQuitEndsIt) {
    ASSERT_FALSE(fileExists(karvo().socketPath()));
    std::string error;
    auto first = karvo().spawn({"capture"}, &error);
    ASSERT_TRUE(first) << error;
    ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size());
    EXPECT_TRUE(first->running()) << "the first `karvo capture` must stay as the instance";
    EXPECT_TRUE(fileExists(karvo().socketPath()));

    // The instance owns its application id on the session bus.
    const RunResult owner = runCommand(
        {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:app.karvo.Karvo"},
        karvo().environment(), desktop().dir());
    EXPECT_NE(owner.out.find("boolean true"), std::string::npos) << owner.out << owner.err;

    ASSERT_NO_FATAL_FAILURE(cancelCapture());

    const RunResult quit = karvo().run({"quit"});
    EXPECT_EQ(quit.exitCode, 0) << quit.err;
    EXPECT_EQ(first->wait(30s), std::optional<int>(0)) << "the instance did not end on quit";
    const RunResult again = karvo().run({"quit"});
    EXPECT_NE(again.exitCode, 0) << "quit with no instance reported success";
    EXPECT_NE(again.err, "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, CaptureTest, ::testing::ValuesIn(allDesktops()), desktopName);

using ScaledSelectionTest = DesktopTest;

// A drag is reported in the points of the monitor it was made on, origin at its lower left,
// y up, at scale 2 and 1; whether its overlay had the keys or the press had to take them first.
TEST_P(ScaledSelectionTest, DragIsReportedInPointsFromTheLowerLeft) {
    const ExpectedMonitor& left = monitors().front();
    const ExpectedMonitor& right = monitors().back();
    ASSERT_EQ(right.scale, 2);
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;

    // Native pixels 200..900 across and 300..800 down: on the scale-2 monitor points 100..450
    // and 150..400 from the top of its 540-point height, so y = 540 - 400; on the scale-1
    // monitor the same pixels are points, with y = 1200 - 800.
    struct Drag {
        const ExpectedMonitor* target;
        const ExpectedMonitor* start; // where the pointer is when the capture begins
        std::string expected;
        // Root pixels; none: 200, 300 to 900, 800 on the target.
        std::optional<std::pair<QPoint, QPoint>> path;
    };
    const std::vector<Drag> drags = {
        {&right, &right, "Selection complete: (100.0, 140.0, 350.0, 250.0) on screen R", {}},
        {&right, &left, "Selection complete: (100.0, 140.0, 350.0, 250.0) on screen R", {}},
        {&left, &left, "Selection complete: (200.0, 400.0, 700.0, 500.0) on screen L", {}},
        // On to the left monitor: the selection stops at its own monitor's edge, pixels
        // 1920..2100 across and 300..600 down.
        {&right, &right, "Selection complete: (0.0, 240.0, 90.0, 150.0) on screen R",
         std::pair{QPoint(2100, 300), QPoint(1500, 600)}},
    };

    for (const Drag& drag : drags) {
        SCOPED_TRACE("drag on " + drag.target->name + ", capture started on " + drag.start->name);
        const QPoint from =
            drag.path ? drag.path->first : drag.target->rect.topLeft() + QPoint(200, 300);
        const QPoint to =
            drag.path ? drag.path->second : drag.target->rect.topLeft() + QPoint(900, 800);
        ASSERT_TRUE(movePointer(drag.start->rect.topLeft() + QPoint(700, 600)));
        const size_t printed = karvo().instanceOut().size();
        ASSERT_EQ(karvo().run({"capture"}).exitCode, 0);
        ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size());

        ASSERT_TRUE(movePointer(from));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        for (int step = 1; step <= 4; ++step)
            ASSERT_TRUE(movePointer(from + (to - from) * step / 4));
        ASSERT_TRUE(xdotool({"mouseup", "1"}));

        std::string out;
        EXPECT_TRUE(waitUntil(
            [&] {
                out = karvo().instanceOut().substr(printed);
                return out.find("Selection complete") != std::string::npos;
            },
            30s))
            << "nothing reported the selection";
        // Other lines (the notification server's absence) may come before it.
        const std::size_t at = out.find("Selection complete");
        EXPECT_EQ(out.substr(at, out.find('\n', at) - at), drag.expected);

        ASSERT_NO_FATAL_FAILURE(cancelCapture());
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, ScaledSelectionTest, ::testing::ValuesIn(twoMonitorDesktops()),
                         desktopName);

// Bad command lines are refused before anything else happens: no X server needed.
TEST(CommandLineTest, BadArgumentsPrintUsageAndExitTwo) {
    char tmpl[] = "/tmp/karvo-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    Environment env;
    env["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    env["HOME"] = dir;
    env["XDG_RUNTIME_DIR"] = dir;

    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"frobnicate"},
        {"capture", "--mode", "video"},
        {"capture", "--mode"},
        {"capture", "--mode="},
        {"capture", "now"},
        {"capture", "--delay", "3"},
        {"quit", "--force"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        SCOPED_TRACE("karvo " + shown);
        std::vector<std::string> argv = {Karvo::binary()};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = runCommand(argv, env, dir);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("Usage: karvo"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fileExists(dir + "/app.karvo.Karvo.socket")) << "a bad request started Karvo";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
} // namespace karvo::e2e
