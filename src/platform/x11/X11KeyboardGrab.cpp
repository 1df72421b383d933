// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11KeyboardGrab.h"

#include "platform/x11/X11Atoms.h"

#include <cstdlib>

namespace karvo {

// Waits for the server's reply, so true means the window already holds the keyboard. No
// connection, a failed request or a refusal gives false.
bool X11KeyboardGrab::grab(std::uint32_t window) {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return false;
    auto cookie =
        xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    auto* reply = xcb_grab_keyboard_reply(c, cookie, nullptr);
    if (!reply)
        return false;
    const bool ok = reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return ok;
}

void X11KeyboardGrab::release() {
    if (xcb_connection_t* c = x11::connection()) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        // No reply is awaited, so an unflushed ungrab could sit in xcb's buffer.
        xcb_flush(c);
    }
}

} // namespace karvo
