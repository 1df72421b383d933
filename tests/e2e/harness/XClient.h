// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>

#include "harness/PixelCodec.h"

#include <xcb/xcb.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace karvo::e2e {

struct Monitor {
    std::string name;
    QRect rect; // root pixels
};

struct WindowInfo {
    xcb_window_t id = 0;
    QRect rootGeometry; // the window's own area in root pixels, border excluded
    bool overrideRedirect = false;
    bool viewable = false;
    std::string name;    // WM_NAME
    std::string wmClass; // WM_CLASS instance and class joined by a comma
};

// Another client of the server, as the X-Resource extension lists it.
struct ClientResources {
    xcb_window_t base = 0;                       // the first id of its range
    std::map<std::string, std::uint32_t> counts; // resource type name -> how many
};

// The tests' own connection to the X server: what an outside observer can see and do.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool ok() const { return conn_ != nullptr; }
    xcb_connection_t* connection() const { return conn_; }
    xcb_window_t root() const { return root_; }

    // RandR monitors in server order; the root window when there are none.
    std::vector<Monitor> monitors();
    // Direct children of the root, bottom to top.
    std::vector<WindowInfo> topLevels();
    // Viewable top-level windows with this WM_NAME.
    std::vector<WindowInfo> viewableNamed(const std::string& name);
    std::optional<WindowInfo> info(xcb_window_t window);
    // The root-relative area of the window (for managed windows: the client, not the frame).
    std::optional<QRect> rootGeometry(xcb_window_t window);

    // The server's pixels of a root rectangle (what is on screen), as RGB32 at any depth.
    QImage grab(const QRect& rect);
    const PixelCodec& pixels() const { return codec_; }

    QPoint pointer();
    xcb_window_t inputFocus();
    std::optional<xcb_window_t> activeWindow(); // _NET_ACTIVE_WINDOW
    bool hasWindowManager();
    // True once the window manager takes a newly mapped window into a frame: it has left its
    // start-up, where a map request may go unanswered.
    bool windowManagerManagesWindows(int timeoutMs);
    // True when another client holds the keyboard grab. The probe never holds it itself,
    // so it cannot make a grab of the program under test fail.
    bool keyboardGrabbedElsewhere();

    // An override-redirect window of one colour on top of everything; 0 on failure.
    xcb_window_t mapSolidWindow(const QRect& rect, std::uint32_t rgb);
    void destroyWindow(xcb_window_t window);
    void sync();

    // Every client and what it holds; empty without the X-Resource extension.
    std::vector<ClientResources> clients();

    std::string stringProperty(xcb_window_t window, const char* property);
    // A property of 32-bit values (atoms, cardinals), as xprop reads it; empty when absent.
    std::vector<std::uint32_t> valuesProperty(xcb_window_t window, const char* property);
    xcb_atom_t atom(const char* name);

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_visualid_t visual_ = 0;
    xcb_window_t unmapped_ = 0; // for the grab probe
    PixelCodec codec_;
};

// Where two images differ: the count, and the first differing pixel.
struct ImageDiff {
    bool sameSize = false;
    long differing = 0;
    QPoint first;
    std::uint32_t expected = 0, actual = 0;
    std::string describe() const;
};

ImageDiff compareRgb(const QImage& expected, const QImage& actual);

} // namespace karvo::e2e
