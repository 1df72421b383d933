// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SessionType.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

// Checks which kind of session a Qt platform name and two environment values stand for, which
// platform is chosen at start, and whether a Wayland platform plugin lies in a list of folders.
// The first two tests run tables of values passed as arguments, so no row has to change the
// environment of the test process. The last one builds real folders, because there the names of
// files on disk decide the result.
TEST(SessionType, WaylandOnlyThroughQtsWaylandPlatformAndXWaylandIsNamed) {
    struct Row {
        const char* platform;
        QByteArray waylandDisplay;
        QByteArray sessionKind;
        SessionType expected;
    };
    // The platform name outranks the variables: wayland-egl with an empty session kind is still
    // Wayland. For xcb a single Wayland hint, from either variable, is enough to turn x11 into
    // xwaylandInWayland.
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
        SCOPED_TRACE(std::string(r.platform) +
                     " WAYLAND_DISPLAY=" + r.waylandDisplay.toStdString() +
                     " XDG_SESSION_TYPE=" + r.sessionKind.toStdString());
        EXPECT_EQ(sessionType(QLatin1String(r.platform), r.waylandDisplay, r.sessionKind),
                  r.expected);
    }
}

TEST(SessionType, ChoosesWaylandWhereItCanAndSaysWhyNot) {
    struct Row {
        QByteArray waylandDisplay;
        QByteArray display;
        bool plugin;
        QByteArray expected; // empty: nothing to start on
        const char* notice;  // a word of the line printed, or "" for none
    };
    const Row rows[] = {
        {"wayland-0", ":0", true, "wayland", ""},
        {"wayland-0", "", true, "wayland", ""},
        {"", ":0", true, "xcb", ""},
        {"", ":0", false, "xcb", ""},
        // No plugin in a Wayland session: XWayland, saying what is missing, or nothing.
        {"wayland-0", ":0", false, "xcb", "qt6-wayland"},
        {"wayland-0", "", false, "", "DISPLAY"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("WAYLAND_DISPLAY=" + r.waylandDisplay.toStdString() +
                     " DISPLAY=" + r.display.toStdString() + " plugin=" + std::to_string(r.plugin));
        const PlatformChoice choice = chooseQtPlatform(r.waylandDisplay, r.display, r.plugin);
        EXPECT_EQ(choice.platform, r.expected);
        // An empty word needs its own check: every string contains the empty string, so the other
        // branch would pass whatever notice came back.
        if (*r.notice == '\0')
            EXPECT_TRUE(choice.notice.isEmpty()) << choice.notice.toStdString();
        else
            EXPECT_TRUE(choice.notice.contains(QLatin1String(r.notice)))
                << choice.notice.toStdString();
    }
}

// Qt's platform plugins are found by name; other plugins beside them do not count.
TEST(SessionType, FindsTheWaylandPluginInAnyOfTheFolders) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Makes a folder of empty files, since only their names matter here. The open is checked with
    // EXPECT because ASSERT returns without a value, which a lambda returning QString cannot do.
    const auto folderWith = [&root](const QString& name, const QStringList& files) {
        QString folder = root.filePath(name);
        QDir().mkpath(folder);
        for (const QString& f : files) {
            QFile file(folder + QLatin1Char('/') + f);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return folder;
    };
    const QString xcbOnly = folderWith(QStringLiteral("xcb"), {QStringLiteral("libqxcb.so")});
    const QString wayland =
        folderWith(QStringLiteral("wayland"),
                   {QStringLiteral("libqxcb.so"), QStringLiteral("libqwayland-generic.so")});
    // Near misses: the first has the right beginning but ends in .debug, the second is a client
    // library without the qwayland part.
    const QString decoy =
        folderWith(QStringLiteral("decoy"), {QStringLiteral("libqwayland-generic.so.debug"),
                                             QStringLiteral("libwayland-client.so")});
    EXPECT_FALSE(hasWaylandPlugin({}));
    // A folder that does not exist must count as one without the plugin.
    EXPECT_FALSE(hasWaylandPlugin({xcbOnly, decoy, root.filePath(QStringLiteral("absent"))}));
    EXPECT_TRUE(hasWaylandPlugin({xcbOnly, wayland}));
    EXPECT_TRUE(hasWaylandPlugin({wayland}));
}

} // namespace
