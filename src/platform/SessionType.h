// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace karvo {

// Which window system the program talks to, and through what.
enum class SessionType {
    x11,
    wayland,
    // An X11 client inside a Wayland session: it sees only other X11 clients, so a capture
    // would freeze a black or partial screen.
    xwaylandInWayland,
};

// The Qt platform plugin to ask for when the user chose none: Wayland in a Wayland session,
// X11 through XWayland there when Qt's Wayland plugin is not installed, X11 otherwise.
struct PlatformChoice {
    QByteArray platform; // empty: nothing to start on
    QString notice;      // what is missing, to print before starting
};
PlatformChoice chooseQtPlatform(const QByteArray& waylandDisplay, const QByteArray& display,
                                bool waylandPluginFound);
// Where Qt looks for its platform plugins, from the environment and Qt's own plugin folder.
QStringList platformPluginFolders();
// Whether one of the folders holds Qt's Wayland platform plugin (libqwayland-*.so).
bool hasWaylandPlugin(const QStringList& folders);
SessionType sessionType(const QString& qtPlatform, const QByteArray& waylandDisplay,
                        const QByteArray& sessionKind);
// The running program's session, from Qt's platform and the environment.
SessionType currentSessionType();
// Why captures are refused on X11 inside a Wayland session, and what to do.
QString xwaylandNotice(bool waylandPluginFound);

} // namespace karvo
