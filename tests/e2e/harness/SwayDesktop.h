// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "harness/Process.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

namespace karvo::e2e {

// One output of the test compositor, as set up.
struct SwayOutput {
    std::string name; // HEADLESS-1, ...
    QRect logical;    // layout coordinates
    int scale = 1;
    QSize pixelSize() const { return logical.size() * scale; }
};

// A window the compositor shows, from its tree.
struct SwayWindow {
    std::string title;
    std::string appId;
    std::string output;
    QRect rect; // layout coordinates
    bool fullscreen = false;
    bool focused = false;
    bool visible = false; // mapped, and not hidden behind another window
};

struct SwayConfig {
    std::vector<SwayOutput> outputs;
    // The desktop's portals on the session bus as well: pipewire, the permission store,
    // xdg-desktop-portal with its wlr and gtk backends, each started once the one it needs
    // is up. Without them nothing answers for org.freedesktop.portal.Desktop: the bus starts
    // no services of its own, so a test has exactly the peers it started.
    bool portals = false;
};

// A private Wayland desktop: sway on its headless backend with software rendering, a session
// bus and a known wallpaper on every output. sway refuses
// to run as root, so under root it runs as nobody with a runtime folder of its own; the test
// and Karvo stay root and reach its socket by path. Everything ends with the object.
class SwayDesktop {
public:
    explicit SwayDesktop(SwayConfig config);
    ~SwayDesktop();
    SwayDesktop(const SwayDesktop&) = delete;
    SwayDesktop& operator=(const SwayDesktop&) = delete;

    // Why this desktop cannot run here (a missing program), or empty.
    std::string missingPrerequisite() const;
    bool start(std::string* error);

    const std::vector<SwayOutput>& outputs() const { return config_.outputs; }
    const std::string& dir() const { return dir_; }
    std::string runtimeDir() const { return dir_ + "/run"; }
    std::string home() const { return dir_ + "/home"; }
    // Absolute, so that clients of another user find it.
    const std::string& waylandDisplay() const { return waylandDisplay_; }
    // The environment of a Wayland client of the session.
    Environment environment() const;

    // 0x00RRGGBB of the wallpaper at pixel (x, y) of the output's own pixels.
    static std::uint32_t wallpaper(const SwayOutput& output, int x, int y);

    // swaymsg with the compositor's socket; true when it succeeded.
    bool swaymsg(const std::vector<std::string>& args, std::string* out = nullptr);
    // The mapped windows of every output.
    std::vector<SwayWindow> windows();
    // What the compositor shows on the output, read through screen copy.
    QImage grab(const SwayOutput& output);

    void keepFiles() { keep_ = true; }
    std::string logs() const;

private:
    bool startCompositor(std::string* error);
    bool startBus(std::string* error);
    bool startPortals(std::string* error);
    bool hasOwner(const std::string& busName);
    bool outputsAsConfigured(std::string* why);

    SwayConfig config_;
    std::string dir_;
    std::string waylandDisplay_;
    std::unique_ptr<Process> compositor_;
    std::unique_ptr<Process> bus_;
    std::vector<std::unique_ptr<Process>> portals_; // in the order started
    int portalLock_ = -1;
    bool keep_ = false;
};

} // namespace karvo::e2e
