// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11CompositorProbe.h"

#include "platform/x11/X11Atoms.h"

#include <cstdlib>

namespace karvo {

// Asks the server who owns the selection and counts a failed request as no compositor; the reply
// may then be null, which std::free accepts.
bool X11CompositorProbe::hasCompositor() const {
    xcb_connection_t* c = x11::connection();
    if (!c)
        return true;
    const xcb_atom_t selection = x11::atom("_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

} // namespace karvo
