#pragma once

#include <QByteArray>
#include <QString>

namespace karvo {

// Which window system the program talks to, and through what.
enum class SessionType {
    x11,
    wayland,
    // An X11 client inside a Wayland session: it sees only other X11 clients, so a capture
    // would freeze a black or partial screen.
    xwaylandInWayland,
};

// The Qt platform plugin to ask for when the user chose none: Wayland in a Wayland session.
QByteArray preferredQtPlatform(const QByteArray& waylandDisplay);
SessionType sessionType(const QString& qtPlatform, const QByteArray& waylandDisplay,
                        const QByteArray& sessionKind);
// The running program's session, from Qt's platform and the environment.
SessionType currentSessionType();
QString xwaylandNotice();

} // namespace karvo
