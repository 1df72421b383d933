// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/DesktopTest.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace karvo::e2e {

// Gives a test its own running desktop and the tools to drive it. SetUp starts the desktop, then
// an X connection, the Karvo driver and a pattern window that must get the focus; TearDown ends
// them in reverse, the server last. Input goes in through xdotool, and helpers such as movePointer
// poll until the effect shows, since X programs react in their own time. A failed ASSERT in a
// helper ends only that helper, so a caller has to check before going on.
void DesktopTest::SetUp() {
    desktop_ = std::make_unique<Desktop>(GetParam());
    if (const std::string missing = desktop_->missingPrerequisite(); !missing.empty())
        GTEST_SKIP() << missing;
    std::string error;
    ASSERT_TRUE(desktop_->start(&error)) << error;
    x_ = std::make_unique<XClient>(desktop_->display());
    ASSERT_TRUE(x_->ok());
    karvo_ = std::make_unique<Karvo>(*desktop_);

    patternProcess_ = Process::start({{KARVO_E2E_PATTERN_WINDOW},
                                      desktop_->environment(),
                                      {},
                                      {desktop_->dir() + "/pattern.log"},
                                      1},
                                     &error);
    ASSERT_TRUE(patternProcess_) << error;
    const auto id = patternProcess_->readLine(30s);
    ASSERT_TRUE(id) << "the pattern window did not come up ("
                    << (patternProcess_->running() ? "still running" : "ended")
                    << "): " << readFile(desktop_->dir() + "/pattern.log") << describeWindows();
    patternWindow_ = static_cast<xcb_window_t>(std::strtoul(id->c_str(), nullptr, 16));
    ASSERT_NE(patternWindow_, 0u);
    ASSERT_TRUE(waitUntil([&] { return hasFocus(patternWindow_); }, 30s))
        << "the test window never got the focus";
}

void DesktopTest::TearDown() {
    // TearDown also runs after a skip or a failed start. An empty dir() means that no session
    // folder was made, so there are no logs to report.
    if (!desktop_ || desktop_->dir().empty())
        return;
    if (HasFailure()) {
        // Has to come before desktop_.reset(), as the destructor deletes the folder that the
        // report points to.
        desktop_->keepFiles();
        std::string report = "files kept in " + desktop_->dir() + "\n" + desktop_->logs();
        if (karvo_)
            report += "--- karvo stdout\n" + karvo_->instanceOut() + "--- karvo stderr\n" +
                      karvo_->instanceErr();
        ADD_FAILURE() << report;
    }
    // Clients first, the server last.
    karvo_.reset();
    patternProcess_.reset();
    x_.reset();
    desktop_.reset();
}

std::string DesktopTest::describeWindows() {
    std::string s = "\ntop-level windows (bottom to top):\n";
    for (const auto& w : x_->topLevels()) {
        char line[160];
        std::snprintf(line, sizeof line, "  0x%x %dx%d+%d+%d %s%s \"%s\"\n", w.id,
                      w.rootGeometry.width(), w.rootGeometry.height(), w.rootGeometry.x(),
                      w.rootGeometry.y(), w.viewable ? "viewable" : "unmapped",
                      w.overrideRedirect ? " override-redirect" : "", w.name.c_str());
        s += line;
    }
    char focus[64];
    std::snprintf(focus, sizeof focus, "input focus 0x%x\n", x_->inputFocus());
    return s + focus;
}

QRect DesktopTest::patternRect() {
    return x_->rootGeometry(patternWindow_).value_or(QRect());
}

bool DesktopTest::hasFocus(xcb_window_t window) {
    if (x_->inputFocus() != window)
        return false;
    // Under a window manager the desktop's idea of the active window must agree.
    return !desktop_->config().windowManager || x_->activeWindow() == window;
}

bool DesktopTest::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, desktop_->environment(), desktop_->dir()).exitCode == 0;
}

// xdotool's success is not enough: the server must report the pointer at exactly p. A point
// outside the screen is never reached and fails after 30 seconds.
bool DesktopTest::movePointer(QPoint p) {
    return xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())}) &&
           waitUntil([&] { return x_->pointer() == p; }, 30s);
}

void DesktopTest::drag(QPoint from, QPoint to, int steps) {
    ASSERT_TRUE(movePointer(from));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    // Multiplying before dividing ends the last step exactly on to. From (0,0) to (100,50) in 4
    // steps the pointer visits (25,13), (50,25), (75,38) and (100,50), as QPoint rounds on
    // division.
    for (int i = 1; i <= steps; ++i)
        ASSERT_TRUE(movePointer(from + (to - from) * i / steps));
    usleep(50 * 1000); // the last motion reaches the window before the release
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
}

void DesktopTest::click(QPoint rootPixel) {
    ASSERT_TRUE(movePointer(rootPixel));
    ASSERT_TRUE(xdotool({"click", "1"}));
}

RunResult DesktopTest::xclip(const std::string& target) {
    return runCommand({"xclip", "-selection", "clipboard", "-t", target, "-o"},
                      desktop_->environment(), desktop_->dir(), 30s);
}

// previous is what the clipboard held before, so that old content is not taken for new. Copying
// the same bytes again therefore looks like no change and ends in nullopt at the timeout.
std::optional<std::string> DesktopTest::waitForClipboard(const std::string& target,
                                                         const std::string& previous,
                                                         Millis timeout) {
    std::optional<std::string> content;
    waitUntil(
        [&] {
            RunResult r = xclip(target);
            if (r.exitCode == 0 && !r.out.empty() && r.out != previous)
                content = std::move(r.out);
            return content.has_value();
        },
        timeout, 50ms);
    return content;
}

// On a timeout this returns the last list, perhaps shorter than count, and it may be longer too,
// so callers compare the size.
std::vector<WindowInfo> DesktopTest::waitForOverlays(size_t count, Millis timeout) {
    std::vector<WindowInfo> found;
    waitUntil(
        [&] {
            found = overlays();
            return found.size() >= count;
        },
        timeout, 10ms);
    return found;
}

bool DesktopTest::waitForNoOverlay(Millis timeout) {
    return waitUntil([&] { return overlays().empty(); }, timeout, 10ms);
}

bool DesktopTest::waitForKeyboardGrab(Millis timeout) {
    return waitUntil([&] { return x_->keyboardGrabbedElsewhere(); }, timeout, 20ms);
}

// Returns without a failure only when the capture is ready for input: one overlay for each
// monitor, a frozen image of each, and the keyboard held. An empty mode leaves out --mode.
void DesktopTest::openCapture(const std::string& mode) {
    std::vector<std::string> args = {"capture"};
    if (!mode.empty())
        args.insert(args.end(), {"--mode", mode});
    const RunResult request = karvo_->run(args);
    ASSERT_EQ(request.exitCode, 0) << request.err;
    ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size()) << describeWindows();
    for (const auto& m : monitors())
        ASSERT_FALSE(karvo_->waitForDump(m.name).isNull()) << "no frozen image of " << m.name;
    karvo_->clearDumps();
    ASSERT_TRUE(waitForKeyboardGrab()) << "the overlay does not hold the keyboard";
}

void DesktopTest::cancelCapture() {
    // Without the grab, Escape would go to whichever window has the focus, not to the overlay.
    ASSERT_TRUE(waitForKeyboardGrab()) << "the overlay does not hold the keyboard";
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(waitForNoOverlay()) << describeWindows();
}

// Also true when no Karvo window is visible at all, so it does not prove that the preview is open.
bool DesktopTest::waitForOnlyPreview(Millis timeout) {
    return waitUntil(
        [&] {
            const auto windows = x_->topLevels();
            return std::none_of(windows.begin(), windows.end(), [](const WindowInfo& w) {
                return w.viewable && w.wmClass == "karvo,Karvo" && w.name != "Karvo Preview";
            });
        },
        timeout, 20ms);
}

// Returns the picture once two grabs in a row, about 100 ms apart, are equal. The first grab meets
// a null last and cannot match. Without a match in 30 seconds the result is null.
QImage DesktopTest::settledGrab(const QRect& rect) {
    QImage last;
    QImage result;
    waitUntil(
        [&] {
            QImage now = x().grab(rect);
            if (!now.isNull() && now == last)
                result = now;
            last = std::move(now);
            return !result.isNull();
        },
        30s, 100ms);
    return result;
}

void DesktopTest::savePicture(const QImage& image, const char* dir, const std::string& name) {
    const QDir folder(QString::fromUtf8(dir));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString path = folder.filePath(QString::fromStdString(name));
    ASSERT_TRUE(image.save(path + QStringLiteral(".part"), "PNG")) << path.toStdString();
    // QFile::rename does not replace an existing file, so the old picture goes first. Saving to
    // .part before this means that a failed save leaves the old one in place.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".part"), path)) << path.toStdString();
}

// Looks row by row for a spot that keeps 10 pixels clear of the pattern window. With that window
// at (0,0), 500 by 400, a 400 by 300 region on L first fits at (520,40). At scale 2 the steps are
// 80 pixels, not 40. If nothing fits, the spot at (40,40) is returned, overlapping or not.
QRect DesktopTest::regionOn(const ExpectedMonitor& m, QSize size) {
    const QRect window = patternRect().adjusted(-10, -10, 10, 10);
    for (int y = 40; y + size.height() < m.rect.height(); y += 40 * m.scale)
        for (int x = 40; x + size.width() < m.rect.width(); x += 40 * m.scale) {
            const QRect r(m.rect.topLeft() + QPoint(x, y), size);
            if (!r.intersects(window))
                return r;
        }
    return QRect(m.rect.topLeft() + QPoint(40, 40), size);
}

// A window manager may wrap a client in a frame, so the direct children of a visible top-level
// window are searched too when its own name does not match. Deeper levels are not.
std::optional<DesktopTest::ClientWindow>
DesktopTest::findClientWindow(const std::function<bool(const std::string&)>& matches) {
    for (const WindowInfo& top : x().topLevels()) {
        if (!top.viewable)
            continue;
        if (matches(top.name))
            return ClientWindow{top.id, top.name};
        xcb_connection_t* c = x().connection();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top.id), nullptr);
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        std::optional<ClientWindow> found;
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            std::string name = x().stringProperty(children[i], "WM_NAME");
            if (matches(name))
                found = ClientWindow{children[i], std::move(name)};
        }
        // The reply is allocated by xcb and freed by the caller. children points into it, so found
        // has to hold its own copy by now.
        std::free(tree);
        if (found)
            return found;
    }
    return std::nullopt;
}

void TracedDesktopTest::SetUp() {
    DesktopTest::SetUp();
    // A skip or a failed ASSERT returns only from the base SetUp, and karvo_ may then still be
    // null.
    if (IsSkipped() || HasFatalFailure())
        return;
    karvo().setVariable("KARVO_TRACE", "1");
}

std::vector<DesktopConfig> allDesktops() {
    using S = DesktopConfig::Server;
    // Fields not given here keep their defaults: 1920 by 1080 at depth 24 on one X screen.
    return {{S::xvfb, false}, {S::xvfb, true}, {S::xorgDummy, false}, {S::xorgDummy, true}};
}

std::vector<DesktopConfig> xvfbDesktops() {
    using S = DesktopConfig::Server;
    return {{S::xvfb, false}, {S::xvfb, true}};
}

std::vector<DesktopConfig> twoMonitorDesktops() {
    using S = DesktopConfig::Server;
    return {{S::xorgDummy, false}, {S::xorgDummy, true}};
}

std::string desktopName(const ::testing::TestParamInfo<DesktopConfig>& info) {
    return info.param.label();
}

} // namespace karvo::e2e
