// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "harness/Desktop.h"
#include "harness/Karvo.h"
#include "harness/XClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace karvo::e2e {

// A test on a fresh private desktop (parameter: which one) with the known pattern on every
// monitor and the test's own window holding the focus. A desktop that cannot run here makes
// the test skipped, never passed.
class DesktopTest : public ::testing::TestWithParam<DesktopConfig> {
protected:
    void SetUp() override;
    void TearDown() override;

    Desktop& desktop() { return *desktop_; }
    XClient& x() { return *x_; }
    Karvo& karvo() { return *karvo_; }
    const std::vector<ExpectedMonitor>& monitors() const { return desktop_->monitors(); }

    // The test's own window (managed when a window manager runs) and its client area.
    xcb_window_t patternWindow() const { return patternWindow_; }
    QRect patternRect();
    bool hasFocus(xcb_window_t window);
    // The top-level windows and the focus, for failure messages.
    std::string describeWindows();

    // xdotool with the desktop's environment; true when it succeeded.
    bool xdotool(const std::vector<std::string>& args);
    bool movePointer(QPoint rootPixel);
    bool pressKey(const std::string& key) { return xdotool({"key", key}); }
    // Button 1 pressed at `from`, the pointer moved to `to` in `steps` even steps, released
    // there (root pixels).
    void drag(QPoint from, QPoint to, int steps = 2);
    void click(QPoint rootPixel);

    // The clipboard in this form (an X target such as image/png), read as a paste reads it.
    RunResult xclip(const std::string& target);
    // What the clipboard offers in this form once it offers something other than `previous`,
    // its content before the step that sets it; nothing at the deadline. A copy left by an
    // earlier step never passes for the new one.
    std::optional<std::string> waitForClipboard(const std::string& target,
                                                const std::string& previous, Millis timeout = 30s);

    // The viewable overlays, once there are `count` of them (fewer at the deadline).
    std::vector<WindowInfo> waitForOverlays(size_t count, Millis timeout = 30s);
    bool waitForNoOverlay(Millis timeout = 30s);
    std::vector<WindowInfo> overlays() { return x_->viewableNamed(overlayTitle); }
    // Keys reach a capture only once its overlay holds the keyboard: until then they go to
    // the focused window. An overlay on screen may not hold it yet.
    bool waitForKeyboardGrab(Millis timeout = 30s);
    // `karvo capture` (with `--mode mode` unless empty), returned once every monitor's overlay
    // is up with its frozen image and holds the keyboard; the dumps are cleared for the next.
    void openCapture(const std::string& mode = {});
    // Escape to the open capture once it holds the keyboard, and its overlays gone.
    void cancelCapture();
    // Nothing of Karvo's on screen but the capture preview, which stays its 20 s in its
    // corner: the toast of the last copy has faded.
    bool waitForOnlyPreview(Millis timeout = 30s);

    // A region of the monitor clear of the test window, `size` root pixels, at whole points
    // from the monitor's corner.
    QRect regionOn(const ExpectedMonitor& m, QSize size);

    // The pixels of `rect` once two grabs in a row agree (fades and animations over); null
    // at the deadline.
    QImage settledGrab(const QRect& rect);
    // `image` as the PNG `dir`/`name`, for a person to look at; an older one is replaced whole.
    static void savePicture(const QImage& image, const char* dir, const std::string& name);

    // A viewable client window whose name `matches`, managed or not: a top-level, or a child
    // of a window manager's frame.
    struct ClientWindow {
        xcb_window_t id = 0;
        std::string name;
    };
    std::optional<ClientWindow>
    findClientWindow(const std::function<bool(const std::string&)>& matches);

    static constexpr const char* overlayTitle = "Karvo Capture";

private:
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<Karvo> karvo_;
    std::unique_ptr<Process> patternProcess_;
    xcb_window_t patternWindow_ = 0;
};

// For tests that read the instance's trace lines (KARVO_TRACE).
class TracedDesktopTest : public DesktopTest {
protected:
    void SetUp() override;
};

std::vector<DesktopConfig> allDesktops();
// The single-monitor desktops, with and without a window manager.
std::vector<DesktopConfig> xvfbDesktops();
std::vector<DesktopConfig> twoMonitorDesktops();
std::string desktopName(const ::testing::TestParamInfo<DesktopConfig>& info);

} // namespace karvo::e2e
