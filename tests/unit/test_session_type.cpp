/*
 * Checks how a session is classified from Qt's platform name and the values of WAYLAND_DISPLAY and
 * XDG_SESSION_TYPE, and which platform name is preferred for a given display. All of these are
 * passed as arguments, so the results don't depend on the desktop the tests run under.
 */
#include "platform/SessionType.h"

#include <gtest/gtest.h>

using namespace karvo;

namespace {

TEST(SessionType, WaylandOnlyThroughQtsWaylandPlatformAndXWaylandIsNamed) {
    struct Row {
        const char* platform;
        QByteArray waylandDisplay;
        QByteArray sessionKind;
        SessionType expected;
    };
    const Row rows[] = {
        {"wayland", "wayland-0", "wayland", SessionType::wayland},
        {"wayland-egl", "/run/user/1000/wayland-1", "", SessionType::wayland},
        {"xcb", "", "x11", SessionType::x11},
        {"xcb", "", "", SessionType::x11},
        // An X11 client of a Wayland session, told apart by either variable.
        {"xcb", "wayland-0", "wayland", SessionType::xwaylandInWayland},
        {"xcb", "wayland-0", "", SessionType::xwaylandInWayland},
        {"xcb", "", "wayland", SessionType::xwaylandInWayland},
    };
    for (const Row& r : rows) {
        // Every row goes through the same expectation, so the trace is what tells a failing row
        // from the others.
        SCOPED_TRACE(std::string(r.platform) +
                     " WAYLAND_DISPLAY=" + r.waylandDisplay.toStdString() +
                     " XDG_SESSION_TYPE=" + r.sessionKind.toStdString());
        EXPECT_EQ(sessionType(QLatin1String(r.platform), r.waylandDisplay, r.sessionKind),
                  r.expected);
    }
}

TEST(SessionType, AsksForWaylandWhereThereIsAWaylandDisplay) {
    EXPECT_EQ(preferredQtPlatform("wayland-0"), "wayland");
    EXPECT_EQ(preferredQtPlatform(""), "xcb");
}

} // namespace
