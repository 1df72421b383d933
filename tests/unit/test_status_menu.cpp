// SPDX-License-Identifier: GPL-3.0-or-later
// The tray menu's entries and the key hints it takes from the recorded shortcuts.
#include "core/Settings.h"
#include "menubar/StatusBarController.h"
#include "menubar/StatusMenu.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace karvo;

namespace {

// Separators become "---", so the order of the entries and their grouping are compared in one
// list.
QStringList titles(const QList<StatusMenuEntry>& entries) {
    QStringList t;
    for (const StatusMenuEntry& e : entries)
        t << (e.kind == StatusMenuEntry::Kind::separator ? QStringLiteral("---") : e.title);
    return t;
}

TEST(StatusMenu, TitlesInOrderWithTheHintsOfTheRecordedShortcuts) {
    std::map<QString, Shortcut> recorded = {
        {QStringLiteral("captureText"), {17, carbon::control | carbon::option}}, // Super+Alt+T
        {QStringLiteral("captureImage"), {36, carbon::command}},                 // Ctrl+Return
    };
    // The menu asks for a shortcut by the action's name. captureScreenshot is left out of the map,
    // so the lookup gives nullopt for it.
    const auto entries = statusMenuEntries([&](const QString& name) -> std::optional<Shortcut> {
        const auto it = recorded.find(name);
        return it == recorded.end() ? std::nullopt : std::optional<Shortcut>(it->second);
    });
    EXPECT_EQ(
        titles(entries),
        (QStringList{QStringLiteral("Start Capture"), QStringLiteral("---"),
                     QStringLiteral("Capture Image"), QStringLiteral("Capture Text"),
                     QStringLiteral("---"), QStringLiteral("Check for Updates..."),
                     QStringLiteral("---"), QStringLiteral("Preferences..."),
                     QStringLiteral("About"), QStringLiteral("---"), QStringLiteral("Quit")}));
    // The indexes count separators: 0 is Start Capture, 2 Capture Image, 3 Capture Text, 5 Check
    // for Updates, 7 Preferences, 8 About and 10 Quit. Adding an entry shifts those after it.
    EXPECT_TRUE(entries[0].hint.isEmpty()) << "nothing recorded for captureScreenshot";
    EXPECT_TRUE(entries[2].hint.isEmpty()) << "Return has no character";
    // carbon::control turns into Qt's Meta and carbon::option into Alt, so key code 17 with both
    // reads as Meta+Alt+T.
    EXPECT_EQ(entries[3].hint,
              QKeySequence(QKeyCombination(Qt::MetaModifier | Qt::AltModifier, Qt::Key_T)));
    // Preferences and Quit carry fixed hints, as the map holds nothing for them.
    EXPECT_EQ(entries[7].hint, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)));
    EXPECT_EQ(entries[10].hint, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Q)));
    EXPECT_TRUE(entries[5].hint.isEmpty());
    EXPECT_TRUE(entries[8].hint.isEmpty());
}

TEST(StatusMenu, EveryItemRunsItsAction) {
    std::vector<std::string> ran;
    StatusActions actions;
    actions.beginCapture = [&](CaptureMode m) { ran.push_back(captureModeName(m)); };
    actions.checkForUpdates = [&] { ran.push_back("updates"); };
    actions.openPreferences = [&] { ran.push_back("preferences"); };
    actions.openAbout = [&] { ran.push_back("about"); };
    actions.quit = [&] { ran.push_back("quit"); };
    // Actions are recorded in menu order, so two entries with swapped actions would show in the
    // list. Separators have no run function, and calling an empty std::function would throw, hence
    // the check.
    for (const StatusMenuEntry& e : statusMenuEntries([](const QString&) { return std::nullopt; }))
        if (e.run)
            e.run(actions);
    EXPECT_EQ(ran, (std::vector<std::string>{"normal", "image", "text", "updates", "preferences",
                                             "about", "quit"}));
    // Unset actions are no-ops.
    for (const StatusMenuEntry& e : statusMenuEntries([](const QString&) { return std::nullopt; }))
        if (e.run)
            e.run(StatusActions{});
}

TEST(StatusMenu, HintsForEveryKeyWithACharacterAndNoneWithout) {
    for (int code = 0; code < 128; ++code) {
        const QKeySequence hint = shortcutHint(Shortcut{code, carbon::command | carbon::shift});
        // Of the codes 0 to 46 nine have no character, among them 36, the Return key of the first
        // test. That leaves 38 codes with a hint, and 47 to 127 must all give none.
        if (code <= 46 && !QList<int>{10, 30, 33, 36, 39, 41, 42, 43, 44}.contains(code)) {
            // This has to be an ASSERT, because the next line reads hint[0], which an empty
            // sequence does not have.
            ASSERT_EQ(hint.count(), 1) << "code " << code;
            EXPECT_EQ(hint[0].keyboardModifiers(), Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            EXPECT_TRUE(hint.isEmpty()) << "code " << code;
        }
    }
    // Code 0 is a real key, A, so zero must not be taken for "no shortcut". Absence is expressed
    // by nullopt alone, as the last line checks.
    EXPECT_EQ(shortcutHint(Shortcut{0, 0}), QKeySequence(Qt::Key_A));
    EXPECT_EQ(shortcutHint(Shortcut{27, carbon::option}),
              QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_Minus)));
    EXPECT_TRUE(shortcutHint(std::nullopt).isEmpty());
}

// Whether the icon's pixels hold the light sheet of our drawing, which the theme's symbolic
// icon (dark strokes only) has not.
bool showsTheDrawing(const QIcon& icon) {
    // One pixel that is nearly opaque and nearly white is enough. Alpha is tested too because the
    // colour of a see-through pixel says nothing about what is drawn. An icon without a pixmap
    // gives an image of no height, and so false.
    const QImage image = icon.pixmap(QSize(32, 32)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 200 && qGray(image.pixel(x, y)) > 220)
                return true;
    return false;
}

// The tray's icon names the theme's symbolic icon only where the theme has it, so that a
// panel asks for nothing it cannot find; its pixels stay our drawing either way.
TEST(TrayIcon, NamedAfterTheThemesSymbolicIconWhereInstalledDrawnAsOurs) {
    // The theme's search paths and name apply to the whole process, so they are kept here and put
    // back at the end for the tests that follow.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    const QTemporaryDir icons;
    // The folder is still empty, so the theme lookup finds no icon and the first half tests the
    // case without an installed one.
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon bare = StatusBarController::defaultIcon();
    EXPECT_EQ(bare.name(), QString());
    EXPECT_TRUE(showsTheDrawing(bare));

    // Installed as the package installs it.
    const QString apps = icons.filePath(QStringLiteral("hicolor/symbolic/apps"));
    ASSERT_TRUE(QDir().mkpath(apps));
    QFile index(icons.filePath(QStringLiteral("hicolor/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // Qt takes a folder for an icon theme only with this index, and looks only in the directories
    // it lists. The range from 8 to 512 covers the 32 pixels that showsTheDrawing asks for.
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=symbolic/apps\n\n"
                "[symbolic/apps]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    // Closing writes out the buffered text, which must be on disk before the theme is read.
    index.close();
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARVO_SYMBOLIC_ICON),
                            apps + QStringLiteral("/app.karvo.Karvo-symbolic.svg")));
    QIcon::setThemeSearchPaths({icons.path()}); // read the folder again
    const QIcon themed = StatusBarController::defaultIcon();
    EXPECT_EQ(themed.name(), QStringLiteral("app.karvo.Karvo-symbolic"));
    EXPECT_TRUE(showsTheDrawing(themed));
    EXPECT_FALSE(showsTheDrawing(QIcon::fromTheme(themed.name())))
        << "the theme's symbolic icon has no light sheet: the check would see no difference";

    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

TEST(ShowInMenuBar, OnlyAStoredFalseHidesTheIcon) {
    struct Row {
        QVariant stored;
        bool shown;
    };
    // An invalid QVariant stands for nothing stored. The text "false" hides the icon just like the
    // boolean, but 0 does not, so the setting cannot simply go through QVariant::toBool, which
    // turns 0 into false.
    const Row rows[] = {{QVariant(), true},     {QVariant(false), false},
                        {QVariant(true), true}, {QVariant(QStringLiteral("false")), false},
                        {QVariant(0), true},    {QVariant(QStringLiteral("no")), true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.toString().toStdString());
        QSettings settings = appSettings();
        // The key is removed for the first row, because storing an invalid QVariant is not the
        // same as having no entry.
        if (row.stored.isValid())
            settings.setValue(QStringLiteral("showInMenuBar"), row.stored);
        else
            settings.remove(QStringLiteral("showInMenuBar"));
        // Without the sync the value might not yet be written when storedShowInMenuBar reads the
        // settings.
        settings.sync();
        EXPECT_EQ(storedShowInMenuBar(), row.shown);
    }
    // The last row leaves "no" behind, so the key is removed to give later tests the default
    // again.
    appSettings().remove(QStringLiteral("showInMenuBar"));
}

} // namespace
