// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <optional>

namespace karvo::x11 {

// Qt's own connection to the X server; null when the program does not run on xcb.
xcb_connection_t* connection();
xcb_window_t rootWindow();
xcb_atom_t atom(const char* name);
QList<xcb_atom_t> atomListProperty(xcb_window_t window, xcb_atom_t property);
std::optional<xcb_window_t> windowProperty(xcb_window_t window, xcb_atom_t property);
// A window manager that follows the EWMH (its check window is alive).
bool hasEwmhWindowManager();
// Asks, before `window` is mapped, that no taskbar or pager list it and that it show on every
// desktop. The states Qt sets at the map are added to these, not written over them.
void markAsAccessoryWindow(xcb_window_t window);

} // namespace karvo::x11
