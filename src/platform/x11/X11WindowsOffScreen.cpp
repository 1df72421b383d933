// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11WindowsOffScreen.h"

#include "platform/x11/X11Atoms.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace karvo {
namespace {

// The child of the root that holds `window`: a window manager's frame, or the window itself.
xcb_window_t topAncestor(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    for (int depth = 0; depth < 8; ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return XCB_NONE; // destroyed meanwhile: gone
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            return window;
        window = parent;
    }
    return window;
}

// Whether a window manager holds the window as mapped (WM_STATE Normal or Iconic): it takes
// it out of its frame only once it has seen the unmap. A window it never managed, such as a
// tray icon embedded in a panel, has no such state, and its parent is no frame.
bool isManaged(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t wmState = x11::atom("WM_STATE");
    auto* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 1), nullptr);
    if (!reply)
        return false;
    bool managed = false;
    if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        const auto state = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        managed = state == 1 || state == 3; // NormalState, IconicState
    }
    std::free(reply);
    return managed;
}

bool isViewable(xcb_connection_t* c, xcb_window_t window) {
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attrs)
        return false;
    const bool viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);
    return viewable;
}

void post(QObject* context, std::function<void()> done) {
    QTimer::singleShot(0, context, std::move(done));
}

} // namespace

void X11WindowsOffScreen::flush() {
    if (xcb_connection_t* c = x11::connection())
        xcb_flush(c);
}

bool X11WindowsOffScreen::framesGone() {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return true;
    const xcb_window_t root = x11::rootWindow();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Only windows that exist at the server and were asked to hide.
        if (window->isVisible() || !window->handle())
            continue;
        const auto id = static_cast<xcb_window_t>(window->winId());
        if (!isManaged(c, id))
            continue;
        const xcb_window_t top = topAncestor(c, root, id);
        if (top != XCB_NONE && top != id && isViewable(c, top))
            return false;
    }
    return true;
}

void X11WindowsOffScreen::whenGone(QObject* context, std::function<void()> done) {
    xcb_connection_t* c = x11::connection();
    if (c) {
        // The server handles one client's requests in order: once this is answered, every
        // unmap sent before it has been carried out.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    if (framesGone()) {
        post(context, std::move(done));
        return;
    }
    // A window manager unmaps its frame once it has seen the window go: look again shortly.
    // The poll belongs to `context` and goes with it.
    auto* poll = new QTimer(context);
    poll->setInterval(kPollMs);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, since, done = std::move(done)] {
        if (!framesGone() && since->elapsed() < kFrameBoundMs)
            return;
        poll->stop();
        poll->deleteLater();
        done();
    });
    poll->start();
}

} // namespace karvo
