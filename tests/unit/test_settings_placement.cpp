// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings window goes, and when the launch asks for it.
#include "app/AppState.h"
#include "app/Launch.h"
#include "app/SettingsPlacement.h"
#include "core/Log.h"
#include "support/ManualScheduler.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

const QSize window(470, 300);

struct Layout {
    const char* name;
    QList<PlacementScreen> screens;
};

// Side by side, the left one with a top panel; the right one smaller and lower.
const Layout sideBySide{"side by side",
                        {{QRect(0, 0, 1920, 1200), QRect(0, 30, 1920, 1170)},
                         {QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}}};
// The primary on the right, the second to its left at negative x.
const Layout primaryRight{"primary right",
                          {{QRect(0, 0, 2560, 1440), QRect(0, 0, 2560, 1400)},
                           {QRect(-1280, 200, 1280, 1024), QRect(-1280, 200, 1280, 1024)}}};
const Layout stacked{"stacked",
                     {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)},
                      {QRect(0, -1440, 2560, 1440), QRect(48, -1440, 2512, 1440)}}};

struct Case {
    const Layout* layout;
    QPoint pointer;
    QPoint windowAt;
    std::optional<QPoint> expected;
};

TEST(SettingsPlacement, OnThePointersScreenUnlessAlreadyThere) {
    const Case cases[] = {
        // A fresh window where the window system put it, pointer on the other screen.
        {&sideBySide, {2500, 500}, {0, 0}, QPoint(1920 + 725, 390)},
        // Centred in the area without the panel.
        {&sideBySide, {10, 10}, {2000, 100}, QPoint(725, 30 + 435)},
        // Already on that screen, wherever the user dragged it: stays.
        {&sideBySide, {10, 10}, {1300, 800}, std::nullopt},
        {&sideBySide, {2500, 500}, {3000, 20}, std::nullopt},
        // The edge belongs to the screen it starts.
        {&sideBySide, {1920, 500}, {0, 0}, QPoint(1920 + 725, 390)},
        {&sideBySide, {1919, 500}, {2000, 0}, QPoint(725, 465)},
        // Off every screen (the gap below the right one): the primary.
        {&sideBySide, {2500, 1150}, {2500, 100}, QPoint(725, 465)},
        // Mostly on the pointer's screen, a little over the edge: that is its screen.
        {&sideBySide, {2500, 500}, {1800, 0}, std::nullopt},
        {&sideBySide, {10, 10}, {1800, 0}, QPoint(725, 465)},
        {&primaryRight, {-5, 300}, {100, 100}, QPoint(-1280 + 405, 200 + 362)},
        {&primaryRight, {-5, 100}, {-900, 400}, QPoint(1045, 550)},
        {&stacked, {100, -100}, {0, 0}, QPoint(48 + 1021, -1440 + 570)},
        {&stacked, {100, 100}, {0, -800}, QPoint(725, 390)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + " pointer " + std::to_string(c.pointer.x()) +
                     "," + std::to_string(c.pointer.y()));
        EXPECT_EQ(settingsWindowOrigin(c.layout->screens, c.pointer, QRect(c.windowAt, window)),
                  c.expected);
    }
    EXPECT_EQ(settingsWindowOrigin({}, QPoint(5, 5), QRect(QPoint(0, 0), window)), std::nullopt);
    // A new window on the pointer's screen is centred all the same.
    EXPECT_EQ(
        settingsWindowOrigin(sideBySide.screens, {10, 10}, QRect(QPoint(0, 30), window), true),
        QPoint(725, 465));
}

TEST(LaunchSettingsRequest, APlainLaunchAsksAfterATenthOfASecondOthersNever) {
    Command plain;
    Command autostart = parseCommandLine({"--autostart"});
    Command capture = parseCommandLine({"capture", "--mode", "text"});
    for (const Command* c : {&plain, &autostart, &capture}) {
        SCOPED_TRACE(c->wireForm());
        test::ManualScheduler clock;
        AppState state;
        QObject context;
        int requests = 0;
        QObject::connect(&state, &AppState::shouldOpenSettingsChanged,
                         [&](bool on) { requests += on; });
        scheduleLaunchSettingsRequest(*c, clock, &context,
                                      [&state] { state.setShouldOpenSettings(true); });
        clock.advance(99);
        EXPECT_EQ(requests, 0);
        clock.advance(1);
        EXPECT_EQ(requests, c == &plain ? 1 : 0);
        EXPECT_EQ(state.selectedSettingsTab(), SettingsTab::general);
        clock.advance(10000);
        EXPECT_EQ(requests, c == &plain ? 1 : 0);
    }
}

// Only a plain launch counts: a capture or a login start shows no window to say it in.
TEST(LaunchFirstRun, TheFirstPlainLaunchIsTheFirstRunAndOnlyIt) {
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("app.karvo.Karvo.conf"));
    Preferences prefs(file);
    EXPECT_FALSE(isFirstRun(parseCommandLine({"capture", "--mode", "text"}), prefs));
    EXPECT_FALSE(isFirstRun(parseCommandLine({"--autostart"}), prefs));
    EXPECT_FALSE(QFile::exists(file)) << "nothing stored before the first window";
    EXPECT_TRUE(isFirstRun(Command{}, prefs));
    EXPECT_TRUE(prefs.hasLaunchedBefore());
    Preferences again(file);
    EXPECT_FALSE(isFirstRun(Command{}, again));

    struct Row {
        const char* name;
        QByteArray file;
        bool first;
    };
    const std::vector<Row> rows = {
        {"stored false", "[General]\nhasLaunchedBefore=false\n", true},
        {"stored true", "[General]\nhasLaunchedBefore=true\n", false},
        {"no Bool", "[General]\nhasLaunchedBefore=1\n", true},
        // Unusable: the defaults, and the file left as the user wrote it.
        {"malformed", "[General]\nhasLaunchedBefore\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString::fromLatin1(row.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(row.file);
        f.close();
        QStringList lines;
        setLineSink([&lines](const QString& l) { lines << l; });
        Preferences at(path);
        EXPECT_EQ(isFirstRun(Command{}, at), row.first);
        setLineSink({});
        if (QByteArray(row.name) == "malformed") {
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), row.file);
            EXPECT_FALSE(lines.isEmpty());
        } else {
            EXPECT_TRUE(at.hasLaunchedBefore());
            EXPECT_FALSE(isFirstRun(Command{}, at)) << "the next launch";
            EXPECT_TRUE(lines.isEmpty());
        }
    }
}

TEST(AppState, ARequestWhilePendingMergesAndTheTabIsSetFirst) {
    AppState state;
    std::vector<std::string> seen;
    QObject::connect(&state, &AppState::shouldOpenSettingsChanged, [&](bool on) {
        seen.push_back(std::string(on ? "open" : "served") + " on tab " +
                       std::to_string(static_cast<int>(state.selectedSettingsTab())));
    });
    state.requestSettings(SettingsTab::about);
    state.setShouldOpenSettings(true);
    state.setShouldOpenSettings(false);
    state.setShouldOpenSettings(true); // a reopen keeps the tab
    EXPECT_EQ(seen,
              (std::vector<std::string>{"open on tab 2", "served on tab 2", "open on tab 2"}));
}

} // namespace
