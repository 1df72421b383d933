// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "harness/Process.h"

#include <QRect>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace karvo::e2e {

// Which desktop a test runs on.
struct DesktopConfig {
    enum class Server {
        xvfb,      // one monitor, the root window
        xorgDummy, // Xorg's dummy driver, two RandR monitors, the right one at scale 2
    };
    Server server = Server::xvfb;
    bool windowManager = false; // openbox
    int width = 1920;           // Xvfb only
    int height = 1080;
    int depth = 24;   // Xvfb only: 16, 24 or 30
    int xScreens = 1; // Xvfb only: X screens of the display (":N.0", ":N.1"), each of that size

    std::string label() const; // for test names: "Xvfb", "XorgTwoMonitorsOpenbox", ...
};

// How GoogleTest shows a desktop parameter in its messages.
void PrintTo(const DesktopConfig& config, std::ostream* os);

// What a monitor of the desktop is, as set up (the tests check the server agrees).
struct ExpectedMonitor {
    std::string name;
    QRect rect; // root pixels
    int scale = 1;
};

// A private X desktop: the X server on a display number of its own, optionally openbox, a
// session bus, and a temporary HOME and XDG_RUNTIME_DIR. Everything ends with the object;
// the temporary folder goes too unless keepFiles() was called.
class Desktop {
public:
    explicit Desktop(DesktopConfig config);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Why this desktop cannot run here (a missing program or driver), or empty.
    std::string missingPrerequisite() const;
    bool start(std::string* error);

    const DesktopConfig& config() const { return config_; }
    const std::string& display() const { return display_; }
    const std::string& dir() const { return dir_; }
    std::string runtimeDir() const { return dir_ + "/run"; }
    std::string home() const { return dir_ + "/home"; }
    const std::vector<ExpectedMonitor>& monitors() const { return monitors_; }
    // The environment of a program of the session: DISPLAY, HOME, XDG_*, the bus, the scales.
    Environment environment() const;

    // Ends the X server (the window manager and the session bus stay), as at a logout.
    void stopServer() { server_.reset(); }
    // Ends the session bus and starts a new one at the same address, as when its daemon is
    // restarted.
    bool restartBus(std::string* error);

    void keepFiles() { keep_ = true; }
    // The tails of the server and window-manager logs, for failure messages.
    std::string logs() const;

private:
    bool startServer(std::string* error);
    bool startWindowManager(std::string* error);
    bool startBus(std::string* error);

    DesktopConfig config_;
    std::string dir_;
    std::string display_;
    std::vector<ExpectedMonitor> monitors_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> bus_;
    std::unique_ptr<Process> windowManager_;
    bool keep_ = false;
};

} // namespace karvo::e2e
