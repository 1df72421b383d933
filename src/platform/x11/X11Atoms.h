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

} // namespace karvo::x11
