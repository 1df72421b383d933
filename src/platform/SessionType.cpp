// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SessionType.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>

namespace karvo {

// Picks the Qt platform to start on and, once Qt runs, tells what kind of session the program is
// in. The deciding functions work only on their arguments; platformPluginFolders and
// currentSessionType read the environment. The folder list suits hasWaylandPlugin, whose answer
// fits the waylandPluginFound flag of the choice and of the notice. An empty display value counts
// as no display, so with both displays empty the choice is still xcb, without a notice.
PlatformChoice chooseQtPlatform(const QByteArray& waylandDisplay, const QByteArray& display,
                                bool waylandPluginFound) {
    if (waylandDisplay.isEmpty())
        return {QByteArrayLiteral("xcb"), {}};
    if (waylandPluginFound)
        return {QByteArrayLiteral("wayland"), {}};
    // Started at all, the tray, the settings and the text of image files still work; each
    // capture then says why it cannot see this desktop.
    if (!display.isEmpty())
        return {QByteArrayLiteral("xcb"),
                QStringLiteral("Qt's Wayland platform plugin (libqwayland-*.so, in the "
                               "qt6-wayland package) is missing: running on X11 through "
                               "XWayland, where captures see no Wayland window")};
    return {{},
            QStringLiteral("Qt's Wayland platform plugin (libqwayland-*.so, in the qt6-wayland "
                           "package) is missing and there is no X display (DISPLAY) to run on "
                           "instead")};
}

QStringList platformPluginFolders() {
    // The order Qt loads them in: its platform plugin path, the plugin path, its own folder.
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH")
                              .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QStringList pluginPaths =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // These entries are plugin roots, unlike those of the first variable, which name the platform
    // folder itself: "/a:/b" adds /a/platforms and /b/platforms. An empty part, had it been kept,
    // would have become "/platforms".
    for (const QString& path : pluginPaths)
        folders << path + QLatin1String("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1String("/platforms");
    return folders;
}

bool hasWaylandPlugin(const QStringList& folders) {
    for (const QString& folder : folders) {
        // A folder that does not exist lists nothing and is passed over. Only the file's name and
        // readability count; the plugin is not loaded here.
        if (!QDir(folder)
                 .entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files | QDir::Readable)
                 .isEmpty())
            return true;
    }
    return false;
}

SessionType sessionType(const QString& qtPlatform, const QByteArray& waylandDisplay,
                        const QByteArray& sessionKind) {
    // "wayland-egl" and the like are Wayland too.
    if (qtPlatform.startsWith(QLatin1String("wayland")))
        return SessionType::wayland;
    // Reached only when Qt is not on Wayland, so either sign of a Wayland session is enough: "xcb"
    // with an empty display name and kind "wayland" still gives xwaylandInWayland.
    if (!waylandDisplay.isEmpty() || sessionKind == "wayland")
        return SessionType::xwaylandInWayland;
    return SessionType::x11;
}

SessionType currentSessionType() {
    return sessionType(QGuiApplication::platformName(), qgetenv("WAYLAND_DISPLAY"),
                       qgetenv("XDG_SESSION_TYPE"));
}

QString xwaylandNotice(bool waylandPluginFound) {
    if (!waylandPluginFound)
        return QStringLiteral("Karvo runs on X11 inside a Wayland session, where it cannot "
                              "capture the screen, because Qt's Wayland platform plugin is "
                              "missing; install qt6-wayland and start Karvo again");
    return QStringLiteral("Karvo runs on X11 inside a Wayland session; start it with "
                          "QT_QPA_PLATFORM=wayland");
}

} // namespace karvo
