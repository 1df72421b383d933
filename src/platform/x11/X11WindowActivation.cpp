// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11WindowActivation.h"

#include "platform/x11/X11Atoms.h"

#include <cstdlib>
#include <cstring>

namespace karvo {

std::optional<std::uint32_t> X11WindowActivation::frontmostWindow() {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return std::nullopt;
    if (x11::hasEwmhWindowManager()) {
        const auto active = x11::windowProperty(x11::rootWindow(), x11::atom("_NET_ACTIVE_WINDOW"));
        if (active && *active != 0)
            return *active;
    }
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == x11::rootWindow())
        return std::nullopt;
    return focus;
}

void X11WindowActivation::activate(std::uint32_t window) {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return;
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!attrs)
        return; // the window went away during the capture
    const bool viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attrs);

    if (x11::hasEwmhWindowManager()) {
        xcb_client_message_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = window;
        ev.type = x11::atom("_NET_ACTIVE_WINDOW");
        ev.data.data32[0] = 2; // source: a pager, so the request is not treated as focus stealing
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, x11::rootWindow(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
    }
    // The window manager saw the focus go to an override-redirect overlay, not to another
    // client, and may think the old window still has it; set it directly as well.
    if (viewable)
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace karvo
