// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Log.h"
#include "preferences/Preferences.h"
#include "settings/AboutTab.h"
#include "settings/Badge.h"
#include "settings/CommandField.h"
#include "settings/FolderChooser.h"
#include "settings/GeneralTab.h"
#include "settings/LoginItem.h"
#include "settings/SettingsTabs.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsTab.h"
#include "settings/ToggleSwitch.h"
#include "shortcuts/GlobalShortcuts.h"
#include "shortcuts/ShortcutCommands.h"
#include "support/ManualScheduler.h"
#include "update/UpdaterManager.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

#include <map>

namespace karvo {
namespace {

// Drives the general, shortcuts and about tabs, the badge and the folder titles as real widgets,
// with synthetic clicks and keys, and compares what they show with what they stored. Small
// in-memory fakes stand in for the updater, the folder dialog and the global shortcuts; a test
// sets their public fields before it acts and reads them afterwards. Preferences and the autostart
// entry are real files in a temporary folder, so a second tab made over the same services shows
// whether a change was stored. The shortcut recorder tests start with recording already on.
struct FakeUpdater final : update::Updater {
    bool automatic = true;
    void start() override {}
    void checkForUpdates() override {}
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
    bool canCheckForUpdates() const override { return true; }
};

// Answers at once instead of opening a dialog. An empty `answer`, the initial state, stands for a
// cancelled dialog; `asked` tells a cancel from a click that never reached the chooser.
struct FakeChooser final : FolderChooser {
    std::optional<QString> answer;
    int asked = 0;
    std::optional<QString> chooseFolder(QWidget*, const QString&) override {
        ++asked;
        return answer;
    }
};

// The order of the members matters: `dir` comes first because `prefs` and `autostart` take their
// paths from it while they are initialized, and it is destroyed last, after everything that uses
// its files.
struct GeneralTabTest : ::testing::Test {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("karvo.conf"))};
    // Owned by `manager` through the unique_ptr below; this raw pointer only keeps the fake within
    // reach and must not be deleted here. It has to be declared before `manager`, whose
    // initializer reads it.
    FakeUpdater* updater = new FakeUpdater;
    test::ManualScheduler clock;
    update::UpdaterManager manager{std::unique_ptr<update::Updater>(updater), clock};
    XdgAutostart autostart{dir.filePath(QStringLiteral("config"))};
    FakeChooser chooser;
    std::vector<bool> trayShown;
    QStringList lines;

    // The sink is process-wide and the lambda holds `this`, so it is set for one test at a time.
    // Tests read `lines` to check that a failure was logged, or that nothing was.
    void SetUp() override {
        setLineSink([this](const QString& l) { lines << l; });
    }
    // Without this the sink would keep a pointer to a fixture that is gone, and the next logged
    // line would write through it.
    void TearDown() override { setLineSink({}); }

    // The services point at members of the fixture, so a tab must not outlive it; the local
    // unique_ptr in a test body takes care of that. The tab is shown because Qt reports a child as
    // visible only when its ancestors are.
    std::unique_ptr<GeneralTab> makeTab() {
        GeneralTabServices s;
        s.preferences = &prefs;
        s.updater = &manager;
        s.loginItem = &autostart;
        s.folderChooser = &chooser;
        // Records the whole history and not just the last value, so that a test also notices a
        // call too many.
        s.showInMenuBar = [this](bool on) { trayShown.push_back(on); };
        auto tab = std::make_unique<GeneralTab>(std::move(s));
        tab->show();
        return tab;
    }
};

TEST_F(GeneralTabTest, FirstStartShowsTheDefaults) {
    auto tab = makeTab();
    EXPECT_TRUE(tab->menuBarSwitch()->isChecked());
    EXPECT_TRUE(tab->highlightTextSwitch()->isChecked());
    // The autostart folder lies in the fresh temporary directory, where no entry exists yet, so
    // the user's own login items play no part.
    EXPECT_FALSE(tab->launchAtLoginSwitch()->isChecked());
    EXPECT_TRUE(tab->automaticUpdatesSwitch()->isChecked());
    // The default folder, named before the first save makes it.
    EXPECT_EQ(tab->saveFolderButton()->text(), QStringLiteral("Screenshots"));
    // Showing the tab stored nothing.
    EXPECT_FALSE(QFile::exists(prefs.filePath()));
    // The badges, in order, in their colours.
    const auto badges = tab->findChildren<Badge*>();
    // An assertion that ends the test, since index 4 below needs five badges. findChildren lists
    // them in child order, which is what the check of the row order rests on.
    ASSERT_EQ(badges.size(), 5);
    EXPECT_EQ(badges[0]->symbol(), QStringLiteral("menubar.rectangle"));
    EXPECT_EQ(badges[4]->symbol(), QStringLiteral("arrow.triangle.2.circlepath"));
    EXPECT_EQ(badges[3]->color(), badgeColor::purple);
}

TEST_F(GeneralTabTest, SwitchesAreCheckBoxesToAccessibility) {
    auto tab = makeTab();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tab->highlightTextSwitch());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Highlight detected text"));
    tab->highlightTextSwitch()->setFocus();
    // Space toggles a focused check box. The setting starts on, so one press must turn off both
    // the switch and the stored preference; a switch that only changed its look would fail the
    // second check.
    QTest::keyClick(tab->highlightTextSwitch(), Qt::Key_Space);
    EXPECT_FALSE(tab->highlightTextSwitch()->isChecked());
    EXPECT_FALSE(prefs.highlightText());
}

TEST_F(GeneralTabTest, HidingTheTrayIconShowsTheAlertOnce) {
    auto tab = makeTab();
    QTest::mouseClick(tab->menuBarSwitch(), Qt::LeftButton);
    // Compared as a whole vector: the click must have called the service exactly once, with false.
    EXPECT_EQ(trayShown, std::vector<bool>{false});
    EXPECT_FALSE(prefs.showInMenuBar());
    QMessageBox* alert = tab->hiddenAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), QStringLiteral("Karvo Is Now Hidden"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("To open the settings window again, start Karvo from your "
                             "application launcher: the running Karvo opens it."));
    // The desktop's word for where the icon was.
    EXPECT_EQ(tab->menuBarSwitch()->text(), QStringLiteral("Show Karvo in the panel"));
    // One button and no second choice: the alert only informs. Its reject role makes it the button
    // that dismisses the box.
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttonRole(alert->buttons().first()), QMessageBox::RejectRole);
    QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
    // The alert need not be gone when the click returns, so this runs the event loop until
    // hiddenAlert() is null, for at most 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->hiddenAlert(); }, 5000));

    // Back on: the icon comes back, no alert.
    QTest::mouseClick(tab->menuBarSwitch(), Qt::LeftButton);
    EXPECT_EQ(trayShown, (std::vector<bool>{false, true}));
    EXPECT_TRUE(prefs.showInMenuBar());
    EXPECT_FALSE(tab->hiddenAlert());
}

TEST_F(GeneralTabTest, TheFolderChooserStoresAChoiceAndCancelChangesNothing) {
    auto tab = makeTab();
    QTest::mouseClick(tab->saveFolderButton(), Qt::LeftButton);
    EXPECT_EQ(chooser.asked, 1);
    // The chooser was asked but gave no answer. Nothing may be stored then, not even the default
    // folder, so the preferences file still does not exist.
    EXPECT_EQ(prefs.storedSaveFolderPath(), std::nullopt);
    EXPECT_FALSE(QFile::exists(prefs.filePath()));

    chooser.answer = QStringLiteral("/home/u/Pictures/Shots");
    QTest::mouseClick(tab->saveFolderButton(), Qt::LeftButton);
    // The path comes straight from the fake and need not exist on the machine. The full path is
    // stored, while the button shows only its last component.
    EXPECT_EQ(prefs.storedSaveFolderPath(), QStringLiteral("/home/u/Pictures/Shots"));
    EXPECT_EQ(tab->saveFolderButton()->text(), QStringLiteral("Shots"));
}

TEST(FolderTitleTest, LastComponentMiddleElided) {
    const QFontMetrics m(QApplication::font());
    // The trailing slash does not count as an empty last component. The root in the next check has
    // no component at all and is shown as itself. 150 is the width limit in pixels.
    EXPECT_EQ(GeneralTab::folderTitle(QStringLiteral("/a/b/Shots/"), m, 150),
              QStringLiteral("Shots"));
    EXPECT_EQ(GeneralTab::folderTitle(QStringLiteral("/"), m, 150), QStringLiteral("/"));
    // 82 characters, too wide for 150 pixels in the application font. Different first and last
    // letters prove that the cut is in the middle: both ends survive around the ellipsis, U+2026.
    const QString longName =
        QStringLiteral("a") + QString(80, QLatin1Char('x')) + QStringLiteral("z");
    const QString title = GeneralTab::folderTitle(QStringLiteral("/p/") + longName, m, 150);
    EXPECT_TRUE(title.startsWith(QLatin1Char('a')) && title.endsWith(QLatin1Char('z')));
    EXPECT_TRUE(title.contains(QChar(0x2026)));
}

// A folder name may hold line breaks: the title keeps to one line, each break a mark.
TEST(FolderTitleTest, LineBreaksAreMarksOnOneLine) {
    const QFontMetrics m(QApplication::font());
    const QString mark(QChar(0x21B5));
    // Each break character is replaced by itself, so "\r\n" gives two marks. Tabs and other
    // control characters become spaces instead. The literal with \x01 is split in two because a
    // following "c" would be read as part of the hex escape. A name that is only a line break
    // still gives a title, the single mark.
    const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("/p/Screen\nshots"),
         QStringLiteral("Screen") + mark + QStringLiteral("shots")},
        {QStringLiteral("/p/a\r\nb"), QStringLiteral("a") + mark + mark + QStringLiteral("b")},
        {QStringLiteral("/p/a") + QChar(QChar::LineSeparator) + QStringLiteral("b"),
         QStringLiteral("a") + mark + QStringLiteral("b")},
        {QStringLiteral("/p/a") + QChar(QChar::ParagraphSeparator) + QStringLiteral("b"),
         QStringLiteral("a") + mark + QStringLiteral("b")},
        {QStringLiteral("/p/a\tb\x01"
                        "c"),
         QStringLiteral("a b c")},
        {QStringLiteral("/p/\n"), mark},
    };
    for (const auto& [path, title] : rows) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(GeneralTab::folderTitle(path, m, 150), title);
    }
}

// The button shows a long name with line breaks on one line, as high as any other title.
TEST_F(GeneralTabTest, AFolderNameWithLineBreaksKeepsTheButtonOneLineHigh) {
    auto tab = makeTab();
    // Measured while the button still shows the default one-line title, as the height to compare
    // with after the long name is set.
    const int oneLine = tab->saveFolderButton()->sizeHint().height();
    const QString folder = QStringLiteral("/home/u/Screenshots\nfrom the long week\nof work");
    // Storing the path first shows that the preferences accept a name with line breaks. The click
    // then brings the same path through the chooser, so the tab sets the button's title anew.
    ASSERT_TRUE(prefs.setSaveFolderPath(folder));
    chooser.answer = folder;
    QTest::mouseClick(tab->saveFolderButton(), Qt::LeftButton);
    const QPushButton* button = tab->saveFolderButton();
    EXPECT_FALSE(button->text().contains(QLatin1Char('\n')));
    EXPECT_TRUE(button->text().contains(QChar(0x2026))) << button->text().toStdString();
    EXPECT_EQ(button->sizeHint().height(), oneLine);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), 150);
    // The tooltip keeps the path unshortened, with its real line breaks, so the full name can
    // still be read where the title is elided.
    EXPECT_EQ(button->toolTip(), folder);
}

// A button takes "&" for the mark of its key: "R&D" read "RD" and took Alt+D.
TEST_F(GeneralTabTest, AFolderNameWithAnAmpersandShowsItAndTakesNoKey) {
    auto tab = makeTab();
    const QString folder = QStringLiteral("/home/u/R&D");
    ASSERT_TRUE(prefs.setSaveFolderPath(folder));
    chooser.answer = folder;
    QTest::mouseClick(tab->saveFolderButton(), Qt::LeftButton);
    const QPushButton* button = tab->saveFolderButton();
    // text() returns the escaped form: Qt draws "&&" as one plain ampersand and makes no mnemonic
    // of it, which the empty shortcut below confirms.
    EXPECT_EQ(button->text(), QStringLiteral("R&&D"));
    EXPECT_TRUE(button->shortcut().isEmpty()) << button->shortcut().toString().toStdString();
}

// An entry the desktop switched off shows off; switching on makes it run again.
TEST_F(GeneralTabTest, AnEntryTheDesktopSwitchedOffShowsOffAndSwitchingOnEnablesIt) {
    for (const QByteArray key : {"X-GNOME-Autostart-enabled=false\n", "Hidden=true\n"}) {
        SCOPED_TRACE(key.toStdString());
        // The autostart folder does not exist in a fresh temporary directory, and QFile does not
        // create missing parents on open.
        QDir().mkpath(QFileInfo(autostart.entryPath()).absolutePath());
        QFile entry(autostart.entryPath());
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A complete entry with one more line that disables it. The file exists in both rounds, so
        // a switch that looked only for the file would wrongly show on.
        entry.write(autostart.entryText() + key);
        entry.close();
        auto tab = makeTab();
        EXPECT_FALSE(tab->launchAtLoginSwitch()->isChecked());
        QTest::mouseClick(tab->launchAtLoginSwitch(), Qt::LeftButton);
        EXPECT_TRUE(tab->launchAtLoginSwitch()->isChecked());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        // Equal to the plain entry text, so the disabling line is gone and not merely overruled by
        // another one after it.
        EXPECT_EQ(entry.readAll(), autostart.entryText());
        entry.close();
        // A new tab has no state of the clicked one and must learn from the file that the entry is
        // enabled.
        EXPECT_TRUE(makeTab()->launchAtLoginSwitch()->isChecked());
    }
    // Checked after both rounds: reading a disabled entry and enabling it again are no failures,
    // so nothing is logged.
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(GeneralTabTest, LaunchAtLoginWritesTheAutostartEntryAndRemovesIt) {
    auto tab = makeTab();
    QTest::mouseClick(tab->launchAtLoginSwitch(), Qt::LeftButton);
    EXPECT_TRUE(tab->launchAtLoginSwitch()->isChecked());
    QFile entry(autostart.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), autostart.entryText());
    EXPECT_TRUE(autostart.isEnabled());
    // The next tab reads it back.
    EXPECT_TRUE(makeTab()->launchAtLoginSwitch()->isChecked());
    // Switching off deletes the file instead of writing a disabling key into it. `entry` still has
    // it open for reading, which does not keep the name from disappearing on Linux.
    QTest::mouseClick(tab->launchAtLoginSwitch(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(autostart.entryPath()));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(GeneralTabTest, AutostartFailureLogsOnceAndFlipsTheSwitchBack) {
    // A file where the autostart folder belongs: nothing can be written under it, even as root.
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    // XdgAutostart was given the "config" folder and puts its entry under "autostart" there. With
    // a plain file of that name, the entry's folder cannot be made.
    QFile blocker(dir.filePath(QStringLiteral("config/autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto tab = makeTab();
    QTest::mouseClick(tab->launchAtLoginSwitch(), Qt::LeftButton);
    // The switch must show what is really in force: the click turned it on, the write failed, so
    // it is off again when the click returns.
    EXPECT_FALSE(tab->launchAtLoginSwitch()->isChecked());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to enable launch at login: ")))
        << lines[0].toStdString();
}

TEST(AboutTabTest, VersionLineWithAndWithoutABuildNumber) {
    EXPECT_EQ(aboutVersionLine(QStringLiteral("0.3.0"), QStringLiteral("123")),
              QStringLiteral("Version 0.3.0 (123)"));
    // An empty build number is written as "Unknown", so the brackets are never empty.
    EXPECT_EQ(aboutVersionLine(QStringLiteral("1.2"), QString()),
              QStringLiteral("Version 1.2 (Unknown)"));
    // Both tabs' callbacks write here by reference, so it is declared before them and outlives
    // them.
    std::vector<QUrl> opened;
    AboutTab tab({QStringLiteral("Karvo"), QStringLiteral("1.2"), QStringLiteral("34"), QIcon(),
                  QUrl(QStringLiteral("https://karvo.app"))},
                 [&opened](const QUrl& u) { opened.push_back(u); });
    EXPECT_EQ(tab.nameLabel()->text(), QStringLiteral("Karvo"));
    EXPECT_TRUE(tab.nameLabel()->font().bold());
    EXPECT_EQ(tab.versionLabel()->text(), QStringLiteral("Version 1.2 (34)"));
    // The label keeps its 80 by 80 size although the icon passed in is null, so the layout does
    // not depend on the icon.
    EXPECT_EQ(tab.iconLabel()->size(), QSize(80, 80));
    QTest::mouseClick(tab.websiteButton(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://karvo.app"))});

    AboutTab broken({QStringLiteral("Karvo"), QString(), QString(), QIcon(),
                     QUrl(QStringLiteral("not a web address"))},
                    [&opened](const QUrl& u) { opened.push_back(u); });
    QTest::mouseClick(broken.websiteButton(), Qt::LeftButton);
    // Still the one address from the first tab: the button of the second tab was clicked, but its
    // text is no address to open, and the callback was not called.
    EXPECT_EQ(opened.size(), 1u);
}

// The build's own About: its icon comes from the program itself, so that the tab shows it on a
// desktop where Karvo's icon is not installed (a blank square before).
TEST(AboutTabTest, TheBuildsIconIsDrawnWithoutAnInstalledTheme) {
    const AboutInfo info = karvoAboutInfo();
    EXPECT_EQ(info.name, QStringLiteral("Karvo"));
    EXPECT_EQ(info.version, QStringLiteral(KARVO_VERSION));
    // The empty callback is enough, as no button is clicked here.
    AboutTab tab(info, {});
    const QImage icon = tab.iconLabel()->pixmap().toImage();
    ASSERT_FALSE(icon.isNull());
    // Counts pixels more than half opaque, since a pixmap can be non-null and still fully
    // transparent. At 80 by 80, for example, more than 1600 of the 6400 pixels must be drawn.
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            opaque += qAlpha(icon.pixel(x, y)) > 128;
    EXPECT_GT(opaque, icon.width() * icon.height() / 4) << "the icon is (almost) empty";
}

// The shortcut library as the recorder sees it; combinations in `takenKeys` belong to
// another program.
struct FakeShortcuts final : GlobalShortcuts {
    std::map<QString, Shortcut> recorded;
    std::vector<Shortcut> takenKeys;
    bool available = true;
    bool isAvailable() const override { return available; }
    void onKeyUp(const QString&, Action) override {}
    // Having no entry is the same as having no shortcut, so clearing erases the entry and does not
    // store an empty value.
    std::optional<Shortcut> shortcut(const QString& name) const override {
        const auto it = recorded.find(name);
        return it == recorded.end() ? std::nullopt : std::optional<Shortcut>(it->second);
    }
    void setShortcut(const QString& name, std::optional<Shortcut> s) override {
        if (s)
            recorded[name] = *s;
        else
            recorded.erase(name);
        // Sent after the map has changed, so that a listener that asks for the shortcut gets the
        // new value. Tests that write `recorded` directly skip this signal on purpose or by need
        // of a silent setup.
        Q_EMIT shortcutChanged(name);
    }
    // Looks at what is stored under `name`, not at a combination passed in. A combination from
    // `takenKeys` therefore counts as taken only while it is recorded under that name.
    bool isTaken(const QString& name) const override {
        const auto s = shortcut(name);
        return s && std::find(takenKeys.begin(), takenKeys.end(), *s) != takenKeys.end();
    }
};

// A key press as the X server delivers it: X key code = evdev code + 8.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods, int evdev) {
    // Built by hand because QTest's key functions carry no X key code. The Qt key depends on the
    // modifiers and the layout, while the scan code names the physical key: the 1 key, evdev 2,
    // arrives here as 10.
    QKeyEvent down(QEvent::KeyPress, key, mods, static_cast<quint32>(evdev + 8), 0, 0);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, static_cast<quint32>(evdev + 8), 0, 0);
    QApplication::sendEvent(w, &up);
}

constexpr int evdev1 = 2, evdevA = 30, evdevF5 = 63;
// What a press of Ctrl, Shift and the 1 key is stored as. Ctrl is kept as carbon::command, and the
// key number is neither the Qt key nor the evdev code.
const Shortcut ctrlShift1{18, carbon::command | carbon::shift};

// `shortcuts` is declared before `tab`, which refers to it. `start` points at a recorder found in
// `tab` and is valid only as long as the tab.
struct RecorderTest : ::testing::Test {
    FakeShortcuts shortcuts;
    ShortcutsTab tab{shortcuts};
    ShortcutRecorder* start = tab.recorder(QStringLiteral("captureScreenshot"));
    const QString name = QStringLiteral("captureScreenshot");

    // Leaves the recorder of an empty row recording, so each test can send its keys at once. If an
    // assertion fails here, the test body does not run.
    void SetUp() override {
        tab.show();
        ASSERT_TRUE(start);
        EXPECT_EQ(start->text(), ShortcutRecorder::emptyText());
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(start->isRecording());
        EXPECT_EQ(start->text(), ShortcutRecorder::recordingText());
    }
};

TEST_F(RecorderTest, RecordsACombinationAndShowsIt) {
    press(start, Qt::Key_Shift, Qt::ShiftModifier, 42); // a modifier alone records nothing
    EXPECT_TRUE(start->isRecording());
    // Shift turns the 1 key into an exclamation mark for Qt. The label must still say "1", so the
    // key has to come from the scan code.
    press(start, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, evdev1);
    EXPECT_FALSE(start->isRecording());
    EXPECT_EQ(shortcuts.shortcut(name), ctrlShift1);
    EXPECT_EQ(start->text(), QStringLiteral("Ctrl+Shift+1"));
    EXPECT_TRUE(start->clearButton()->isVisible());
}

TEST_F(RecorderTest, EscapeCancelsAndKeepsTheOldShortcut) {
    shortcuts.setShortcut(name, ctrlShift1);
    // The shortcut was set while the recorder was already recording; Escape must end the recording
    // and leave that value alone.
    press(start, Qt::Key_Escape, Qt::NoModifier, 1);
    EXPECT_FALSE(start->isRecording());
    EXPECT_EQ(shortcuts.shortcut(name), ctrlShift1);
    EXPECT_EQ(start->text(), QStringLiteral("Ctrl+Shift+1"));
}

TEST_F(RecorderTest, BackspaceOrTheClearButtonClears) {
    shortcuts.setShortcut(name, ctrlShift1);
    press(start, Qt::Key_Backspace, Qt::NoModifier, 14);
    EXPECT_EQ(shortcuts.shortcut(name), std::nullopt);
    EXPECT_EQ(start->text(), ShortcutRecorder::emptyText());

    shortcuts.setShortcut(name, ctrlShift1);
    // Nothing was sent to the recorder since it was cleared; the shortcut was set from outside.
    // Its button is back because it follows shortcutChanged, and a click on a hidden button would
    // prove nothing.
    ASSERT_TRUE(start->clearButton()->isVisible());
    QTest::mouseClick(start->clearButton(), Qt::LeftButton);
    EXPECT_EQ(shortcuts.shortcut(name), std::nullopt);
    EXPECT_FALSE(start->clearButton()->isVisible());
}

TEST_F(RecorderTest, RefusesAKeyWithoutModifierButTakesAFunctionKey) {
    press(start, Qt::Key_A, Qt::NoModifier, evdevA);
    // A refusal explains itself in the label and keeps recording, so the F5 press below needs no
    // new click. A function key is accepted without a modifier.
    EXPECT_TRUE(start->isRecording());
    EXPECT_EQ(start->text(), ShortcutRecorder::needsModifierText());
    EXPECT_EQ(shortcuts.shortcut(name), std::nullopt);
    press(start, Qt::Key_F5, Qt::NoModifier, evdevF5);
    EXPECT_FALSE(start->isRecording());
    ASSERT_TRUE(shortcuts.shortcut(name));
    EXPECT_EQ(start->text(), QStringLiteral("F5"));
}

TEST_F(RecorderTest, RefusesACombinationAnotherApplicationHolds) {
    const Shortcut before{0, carbon::command}; // Ctrl+A
    // Written into the map directly, so the recorder gets no signal about it while it records.
    shortcuts.recorded[name] = before;
    shortcuts.takenKeys.push_back(ctrlShift1);
    press(start, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, evdev1);
    EXPECT_TRUE(start->isRecording());
    EXPECT_EQ(start->text(), ShortcutRecorder::takenText());
    // The fake reports a combination as taken only once it is stored, so this checks that the old
    // shortcut is in place again after the refusal, and not lost or replaced.
    EXPECT_EQ(shortcuts.shortcut(name), before);
}

TEST_F(RecorderTest, RefusesACombinationAnotherOfKarvosNamesHolds) {
    struct Row {
        const char* holder;
        const char* shown;
    };
    const Row rows[] = {{"captureImage", "Used by Capture Image"},
                        {"captureText", "Used by Capture Text"}};
    for (const Row& row : rows) {
        const QString holder = QLatin1String(row.holder);
        // Replaces the whole map: the holder of the previous round is gone and the recorder's own
        // name has nothing. The recorder is still recording after each refusal, so no click is
        // needed between rounds.
        shortcuts.recorded = {{holder, ctrlShift1}};
        press(start, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, evdev1);
        EXPECT_TRUE(start->isRecording()) << row.holder;
        EXPECT_EQ(start->text(), QLatin1String(row.shown));
        // "Used by " has 8 characters, so mid(8) leaves "Capture Image" in the first row: the
        // message is made from the title a user sees, not from the internal name.
        EXPECT_EQ(start->text(), ShortcutRecorder::usedByText(QString::fromUtf8(row.shown).mid(8)));
        EXPECT_EQ(shortcuts.shortcut(name), std::nullopt) << row.holder;
        EXPECT_EQ(shortcuts.shortcut(holder), ctrlShift1) << row.holder;
    }
    // Its own combination again is no conflict.
    shortcuts.recorded = {{name, ctrlShift1}};
    press(start, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, evdev1);
    EXPECT_FALSE(start->isRecording());
    EXPECT_EQ(shortcuts.shortcut(name), ctrlShift1);
}

// Every name and description a screen reader finds under `root`.
QStringList accessibleTexts(QWidget* root) {
    QStringList texts;
    // A std::function, since a lambda held by `auto` cannot call itself by name. It walks depth
    // first, skips null children and adds two texts per element, empty ones included.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
        if (!a)
            return;
        texts << a->text(QAccessible::Name) << a->text(QAccessible::Description);
        for (int i = 0; i < a->childCount(); ++i)
            walk(a->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return texts;
}

// The badges are drawings: their symbols' file names are no words to read out. A control
// without words of its own is known by its row; the save folder's path is read after it.
TEST_F(GeneralTabTest, ScreenReadersHearTheRowsNotTheSymbolsAndTheFolderButtonIsNamed) {
    auto general = makeTab();
    FakeShortcuts shortcuts;
    ShortcutsTab keys(shortcuts);
    keys.show();
    // The casts give both list elements one type; without them the braces would mix two pointer
    // types and not compile.
    for (QWidget* tab : {static_cast<QWidget*>(general.get()), static_cast<QWidget*>(&keys)}) {
        const QStringList texts = accessibleTexts(tab);
        for (Badge* badge : tab->findChildren<Badge*>()) {
            SCOPED_TRACE(badge->symbol().toStdString());
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(badge);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->text(QAccessible::Name), QString());
            // The badge's own name is empty, and its symbol must not turn up anywhere else in the
            // tab either, for instance as the name of the row.
            EXPECT_FALSE(texts.contains(badge->symbol()));
        }
    }
    QAccessibleInterface* folder =
        QAccessible::queryAccessibleInterface(general->saveFolderButton());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->role(), QAccessible::Button);
    EXPECT_EQ(folder->text(QAccessible::Name), QStringLiteral("Screenshot save location"));
    EXPECT_EQ(folder->text(QAccessible::Description), prefs.saveFolderPath());

    chooser.answer = QStringLiteral("/data/shots");
    QTest::mouseClick(general->saveFolderButton(), Qt::LeftButton);
    // Read through the interface obtained before the click: the name stays that of the row, and
    // only the description follows the new folder.
    EXPECT_EQ(folder->text(QAccessible::Name), QStringLiteral("Screenshot save location"));
    EXPECT_EQ(folder->text(QAccessible::Description), QStringLiteral("/data/shots"));
}

TEST(ShortcutsTabTest, ThreeRowsInOrderWithTheFooter) {
    FakeShortcuts shortcuts;
    ShortcutsTab tab(shortcuts);
    const auto badges = tab.findChildren<Badge*>();
    ASSERT_EQ(badges.size(), 3);
    EXPECT_EQ(badges[0]->symbol(), QStringLiteral("camera.viewfinder"));
    EXPECT_EQ(badges[1]->symbol(), QStringLiteral("photo"));
    EXPECT_EQ(badges[2]->color(), badgeColor::green);
    // The badges above settle the order of the rows; the labels are only checked for being there.
    QStringList texts;
    for (QLabel* l : tab.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Start Capture")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Capture Text")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Click to record a shortcut, then press your desired key combination")));
}

TEST(ShortcutsTabTest, WithoutDesktopShortcutsEachRowOffersItsCommandToCopy) {
    FakeShortcuts shortcuts;
    // Set before the tab is made, so this tests the state a tab starts in. The change while it is
    // open comes at the end of the test.
    shortcuts.available = false;
    ShortcutsTab tab(shortcuts);
    tab.show();
    const std::pair<const char*, const char*> rows[] = {
        {"captureScreenshot", "karvo capture"},
        {"captureImage", "karvo capture --mode image"},
        {"captureText", "karvo capture --mode text"}};
    // Looks the label up and reads it anew on each call, because its text changes with the
    // availability.
    auto footer = [&] { return tab.findChild<QLabel*>(QStringLiteral("footer"))->text(); };
    for (const auto& [name, command] : rows) {
        SCOPED_TRACE(name);
        // The fields are found by object name: the shortcut's name followed by "Command", as in
        // "captureTextCommand".
        auto* field = tab.findChild<CommandField*>(QLatin1String(name) + QStringLiteral("Command"));
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->isVisible());
        EXPECT_FALSE(tab.recorder(QLatin1String(name))->isVisible());
        EXPECT_EQ(field->command(), QLatin1String(command));
        // Emptied in each round, so the text found afterwards can only come from this row's
        // button.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(field->copyButton(), Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QLatin1String(command));
    }
    EXPECT_EQ(footer(), shortcutsUnavailableNote());

    // A desktop whose shortcuts come back gets the recorders back.
    shortcuts.available = true;
    // Changing the fake's field tells nobody, so the signal is sent by hand; the tab then swaps
    // fields and recorders without being rebuilt.
    Q_EMIT shortcuts.availabilityChanged();
    for (const auto& row : rows) {
        EXPECT_TRUE(tab.recorder(QLatin1String(row.first))->isVisible());
        EXPECT_FALSE(
            tab.findChild<CommandField*>(QLatin1String(row.first) + QStringLiteral("Command"))
                ->isVisible());
    }
    EXPECT_EQ(footer(), QStringLiteral(
                            "Click to record a shortcut, then press your desired key combination"));
}

TEST(BadgeTest, DrawsTheSymbolInItsColourOnATintedSquare) {
    Badge badge(QStringLiteral("folder"), badgeColor::purple);
    QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the widget's window background, so the white fill remains
    // wherever the badge paints nothing. The corner check below relies on it.
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // A corner of the square outside the radius stays white; its middle edge is tinted.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    const QColor tint = image.pixelColor(1, 14);
    // Together with the next check this asks for a light tint: some colour over the white, but
    // green still above 200.
    EXPECT_LT(tint.green(), 255);
    EXPECT_GT(tint.green(), 200);
    // The symbol's stroke is in the badge's colour.
    bool strokeFound = false;
    // Searches the inner 16 by 16 pixels, 6 to 21 each way, and stops at the first match. Green
    // must be below 150, while the tint measured above has more than 200, so the background cannot
    // pass for the stroke.
    for (int y = 6; y < 22 && !strokeFound; ++y)
        for (int x = 6; x < 22 && !strokeFound; ++x)
            strokeFound = qAbs(image.pixelColor(x, y).red() - badgeColor::purple.red()) < 30 &&
                          image.pixelColor(x, y).green() < 150;
    EXPECT_TRUE(strokeFound);
}

} // namespace
} // namespace karvo
