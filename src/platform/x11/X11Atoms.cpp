// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Atoms.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace karvo::x11 {

// Reads and writes window properties over Qt's own X connection, waiting for the server's answer
// on each read. atom() turns names into atoms, and readProperty fetches raw replies that
// atomListProperty and windowProperty decode and free. The window manager check and the accessory
// marking build on these and test the connection first; atom() and the property readers do not, so
// they must be called only when connection() is not null.
xcb_connection_t* connection() {
    if (auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

// The root of the first screen in the server's setup, or 0 without a connection.
xcb_window_t rootWindow() {
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The 0 asks the server to create the atom if it does not exist, so XCB_ATOM_NONE means the
// request failed, not that the name is unknown. Each call is a round trip.
xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

static xcb_get_property_reply_t* readProperty(xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type) {
    xcb_connection_t* c = connection();
    // The length counts 32-bit units: at most 4096 atoms or windows, 16384 bytes, are read.
    auto cookie = xcb_get_property(c, 0, window, property, type, 0, 4096);
    return xcb_get_property_reply(c, cookie, nullptr);
}

QList<xcb_atom_t> atomListProperty(xcb_window_t window, xcb_atom_t property) {
    QList<xcb_atom_t> result;
    if (auto* reply = readProperty(window, property, XCB_ATOM_ATOM)) {
        // Four bytes per atom, so 12 bytes give 3. A missing property, or one of another type, has
        // length 0 and yields an empty list.
        const int n = xcb_get_property_value_length(reply) / 4;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < n; ++i)
            result.append(atoms[i]);
        std::free(reply);
    }
    return result;
}

std::optional<xcb_window_t> windowProperty(xcb_window_t window, xcb_atom_t property) {
    std::optional<xcb_window_t> result;
    if (auto* reply = readProperty(window, property, XCB_ATOM_WINDOW)) {
        if (xcb_get_property_value_length(reply) >= 4)
            result = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    return result;
}

bool hasEwmhWindowManager() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const auto check = windowProperty(rootWindow(), atom("_NET_SUPPORTING_WM_CHECK"));
    if (!check || *check == 0)
        return false;
    // A window manager that died leaves the property behind; its check window is gone.
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *check), nullptr);
    if (!attrs)
        return false;
    std::free(attrs);
    return atomListProperty(rootWindow(), atom("_NET_SUPPORTED"))
        .contains(atom("_NET_ACTIVE_WINDOW"));
}

void markAsAccessoryWindow(xcb_window_t window) {
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    const xcb_atom_t state = atom("_NET_WM_STATE");
    // The write below replaces the whole property, so the states already there are read first and
    // kept.
    QList<xcb_atom_t> states = atomListProperty(window, state);
    for (const char* name :
         {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"}) {
        const xcb_atom_t a = atom(name);
        if (!states.contains(a))
            states.append(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.constData());
    const std::uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Nothing here waits for a reply after the writes, so without a flush they could linger in the
    // client's buffer.
    xcb_flush(c);
}

} // namespace karvo::x11
