// The tray menu's entries and the key hints it takes from the recorded shortcuts.
#include "core/Settings.h"
#include "menubar/StatusBarController.h"
#include "menubar/StatusMenu.h"

#include <gtest/gtest.h>

#include <map>

using namespace karvo;

namespace {

// Flattens the entries into one string list, so a single comparison covers order, titles and
// separators. A separator always becomes "---", whatever its title holds.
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
    // Stands in for the stored shortcuts. A name missing from the map gives nullopt, which is how
    // captureScreenshot reaches the menu without a shortcut.
    const auto entries = statusMenuEntries([&](const QString& name) -> std::optional<Shortcut> {
        const auto it = recorded.find(name);
        return it == recorded.end() ? std::nullopt : std::optional<Shortcut>(it->second);
    });
    // The positions used below count separators too: 0 is Start Capture, 2 Capture Image, 3
    // Capture Text, 7 Preferences and 10 Quit. Adding or moving an entry shifts them.
    EXPECT_EQ(
        titles(entries),
        (QStringList{QStringLiteral("Start Capture"), QStringLiteral("---"),
                     QStringLiteral("Capture Image"), QStringLiteral("Capture Text"),
                     QStringLiteral("---"), QStringLiteral("Check for Updates..."),
                     QStringLiteral("---"), QStringLiteral("Preferences..."),
                     QStringLiteral("About"), QStringLiteral("---"), QStringLiteral("Quit")}));
    EXPECT_TRUE(entries[0].hint.isEmpty()) << "nothing recorded for captureScreenshot";
    EXPECT_TRUE(entries[2].hint.isEmpty()) << "Return has no character";
    // Modifiers are translated, not copied: control becomes Qt's Meta, option becomes Alt and
    // command becomes Qt's Control.
    EXPECT_EQ(entries[3].hint,
              QKeySequence(QKeyCombination(Qt::MetaModifier | Qt::AltModifier, Qt::Key_T)));
    // The lookup holds nothing for Preferences or Quit, so these two hints come from the menu
    // itself.
    EXPECT_EQ(entries[7].hint, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)));
    EXPECT_EQ(entries[10].hint, QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Q)));
    EXPECT_TRUE(entries[5].hint.isEmpty());
    EXPECT_TRUE(entries[8].hint.isEmpty());
}

TEST(StatusMenu, EveryItemRunsItsAction) {
    std::vector<std::string> ran;
    StatusActions actions;
    // The mode's name is recorded, so three capture entries sharing one callback can still be told
    // apart.
    actions.beginCapture = [&](CaptureMode m) { ran.push_back(captureModeName(m)); };
    actions.checkForUpdates = [&] { ran.push_back("updates"); };
    actions.openPreferences = [&] { ran.push_back("preferences"); };
    actions.openAbout = [&] { ran.push_back("about"); };
    actions.quit = [&] { ran.push_back("quit"); };
    // With no shortcuts recorded, the items must still run. Of the eleven entries the four
    // separators add nothing, which leaves the seven names expected below.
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
        // Of codes 0 to 46 the nine listed give no hint, so 38 codes must give one and the other
        // 90 must give an empty sequence.
        if (code <= 46 && !QList<int>{10, 30, 33, 36, 39, 41, 42, 43, 44}.contains(code)) {
            // This has to stop the test on failure, because the next line reads element 0.
            ASSERT_EQ(hint.count(), 1) << "code " << code;
            EXPECT_EQ(hint[0].keyboardModifiers(), Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            EXPECT_TRUE(hint.isEmpty()) << "code " << code;
        }
    }
    // Code 0 without modifiers is a real key, A. Zero must therefore not be taken for "no
    // shortcut"; that is what nullopt says.
    EXPECT_EQ(shortcutHint(Shortcut{0, 0}), QKeySequence(Qt::Key_A));
    EXPECT_EQ(shortcutHint(Shortcut{27, carbon::option}),
              QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_Minus)));
    EXPECT_TRUE(shortcutHint(std::nullopt).isEmpty());
}

TEST(ShowInMenuBar, OnlyAStoredFalseHidesTheIcon) {
    struct Row {
        QVariant stored;
        bool shown;
    };
    // An invalid QVariant stands for no stored value. The text "false" must hide the icon like the
    // bool, since QSettings in INI form reads a saved bool back as text. 0 and "no" must not,
    // though a plain conversion would turn 0 into false.
    const Row rows[] = {{QVariant(), true},     {QVariant(false), false},
                        {QVariant(true), true}, {QVariant(QStringLiteral("false")), false},
                        {QVariant(0), true},    {QVariant(QStringLiteral("no")), true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.toString().toStdString());
        QSettings settings = appSettings();
        if (row.stored.isValid())
            settings.setValue(QStringLiteral("showInMenuBar"), row.stored);
        else
            settings.remove(QStringLiteral("showInMenuBar"));
        // The function under test is not handed this settings object, so the change is written out
        // before it reads.
        settings.sync();
        EXPECT_EQ(storedShowInMenuBar(), row.shown);
    }
    // Leaves no stored value behind for tests that run later.
    appSettings().remove(QStringLiteral("showInMenuBar"));
}

} // namespace
