#pragma once

#include "harness/Desktop.h"
#include "harness/Karvo.h"
#include "harness/XClient.h"

#include <gtest/gtest.h>

#include <memory>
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

    // The viewable overlays, once there are `count` of them (fewer at the deadline).
    std::vector<WindowInfo> waitForOverlays(size_t count, Millis timeout = 10s);
    bool waitForNoOverlay(Millis timeout = 5s);
    std::vector<WindowInfo> overlays() { return x_->viewableNamed(overlayTitle); }

    static constexpr const char* overlayTitle = "Karvo Capture";

private:
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<Karvo> karvo_;
    std::unique_ptr<Process> patternProcess_;
    xcb_window_t patternWindow_ = 0;
};

std::vector<DesktopConfig> allDesktops();
std::vector<DesktopConfig> twoMonitorDesktops();
std::string desktopName(const ::testing::TestParamInfo<DesktopConfig>& info);

} // namespace karvo::e2e
