/*
 * Decides the window system from Qt's platform name and two environment values; the decisions
 * depend on their arguments alone, and currentSessionType feeds them the live ones.
 */
#include "platform/SessionType.h"

#include <QGuiApplication>

namespace karvo {

QByteArray preferredQtPlatform(const QByteArray& waylandDisplay) {
    return waylandDisplay.isEmpty() ? QByteArrayLiteral("xcb") : QByteArrayLiteral("wayland");
}

SessionType sessionType(const QString& qtPlatform, const QByteArray& waylandDisplay,
                        const QByteArray& sessionKind) {
    // "wayland-egl" and the like are Wayland too.
    if (qtPlatform.startsWith(QLatin1String("wayland")))
        return SessionType::wayland;
    // Qt is not on Wayland here, so either sign of a Wayland session is enough: "xcb" with
    // "wayland-0" gives xwaylandInWayland, "xcb" with both values empty gives x11.
    if (!waylandDisplay.isEmpty() || sessionKind == "wayland")
        return SessionType::xwaylandInWayland;
    return SessionType::x11;
}

SessionType currentSessionType() {
    return sessionType(QGuiApplication::platformName(), qgetenv("WAYLAND_DISPLAY"),
                       qgetenv("XDG_SESSION_TYPE"));
}

QString xwaylandNotice() {
    return QStringLiteral("Karvo runs on X11 inside a Wayland session; start it with "
                          "QT_QPA_PLATFORM=wayland");
}

} // namespace karvo
