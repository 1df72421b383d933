// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window on real X servers: opened by a second `karvo`, driven with real keys
// (xdotool), its shortcut recorders taking combinations that work at once, and a picture of
// each tab kept in the build tree (KARVO_E2E_SETTINGS_SHOT_DIR) for a person to look at.
#include "harness/DesktopTest.h"

#include <QSettings>

#include <filesystem>
#include <sys/stat.h>

namespace karvo::e2e {
namespace {

class SettingsTest : public TracedDesktopTest {
protected:
    // The settings window, managed or not, whichever tab it shows.
    std::optional<ClientWindow> settingsWindow() {
        return findClientWindow([](const std::string& name) { return name == "Karvo Settings"; });
    }

    // Opens the settings with a second `karvo` and waits until the window has the focus.
    xcb_window_t openSettings() {
        const RunResult reopen = karvo().run({});
        EXPECT_EQ(reopen.exitCode, 0) << reopen.err;
        std::optional<ClientWindow> w;
        EXPECT_TRUE(waitUntil(
            [&] {
                w = settingsWindow();
                return w && hasFocus(w->id);
            },
            30s))
            << describeWindows();
        return w ? w->id : 0;
    }

    // The title names the program whichever tab is shown: the instance traces the tab.
    bool showsTab(const std::string& title) {
        return waitUntil(
            [&] {
                const std::string err = karvo().instanceErr();
                const std::string mark = "karvo-trace: settings-tab ";
                const size_t at = err.rfind(mark);
                if (at == std::string::npos || !settingsWindow())
                    return false;
                const size_t from = at + mark.size();
                return err.substr(from, err.find('\n', from) - from) == title;
            },
            30s);
    }

    // The window's pixels once two grabs in a row agree (the switch and focus animations
    // over), written as a PNG for a person to look at.
    void saveShot(xcb_window_t window, const char* name) {
        const std::optional<QRect> r = x().rootGeometry(window);
        ASSERT_TRUE(r) << "the window is gone";
        const QImage settled = settledGrab(*r);
        ASSERT_FALSE(settled.isNull()) << "the window never stood still";
        ASSERT_NO_FATAL_FAILURE(
            savePicture(settled, KARVO_E2E_SETTINGS_SHOT_DIR, GetParam().label() + "-" + name));
    }

    // The stored JSON of a shortcut, empty when none is stored.
    std::string stored(const char* name) {
        const QSettings s(
            QString::fromStdString(desktop().home() + "/.config/app.karvo.Karvo.conf"),
            QSettings::IniFormat);
        return s.value(QStringLiteral("GlobalShortcuts_") + QLatin1String(name))
            .toString()
            .toStdString();
    }

    int traced(const std::string& line) {
        const std::string err = karvo().instanceErr();
        int n = 0;
        for (size_t at = 0; (at = err.find("karvo-trace: " + line, at)) != std::string::npos; ++at)
            ++n;
        return n;
    }
    bool waitTraced(const std::string& line, int count = 1) {
        return waitUntil([&] { return traced(line) >= count; }, 30s, 10ms);
    }

    // A recorder records while it holds the keyboard.
    bool recording() {
        return waitUntil([&] { return x().keyboardGrabbedElsewhere(); }, 30s);
    }
    bool notRecording() {
        return waitUntil([&] { return !x().keyboardGrabbedElsewhere(); }, 30s);
    }
};

TEST_P(SettingsTest, ARecordedCombinationStartsACaptureAtOnceAndEscapeCancelsRecording) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const xcb_window_t window = openSettings();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(showsTab("General"));
    saveShot(window, "general.png");

    // The tab bar has the focus: Ctrl+Tab goes to the next tab, Tab into its first recorder,
    // Space presses it.
    ASSERT_TRUE(pressKey("ctrl+Tab"));
    ASSERT_TRUE(showsTab("Shortcuts")) << describeWindows();
    saveShot(window, "shortcuts.png");
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(pressKey("space"));
    ASSERT_TRUE(recording()) << "the recorder did not start recording";

    ASSERT_TRUE(pressKey("ctrl+shift+1"));
    ASSERT_TRUE(waitTraced("shortcut-changed captureScreenshot")) << karvo().instanceErr();
    ASSERT_TRUE(notRecording());
    EXPECT_EQ(stored("captureScreenshot"), R"({"carbonKeyCode":18,"carbonModifiers":768})");
    EXPECT_EQ(traced("shortcut-capture"), 0) << "recording the combination started a capture";
    saveShot(window, "shortcuts-recorded.png");

    // At once, without a restart: released, it starts a normal capture.
    ASSERT_TRUE(xdotool({"keydown", "ctrl+shift+1"}));
    ASSERT_TRUE(xdotool({"keyup", "ctrl+shift+1"}));
    ASSERT_TRUE(waitTraced("shortcut-capture normal")) << karvo().instanceErr();
    ASSERT_EQ(waitForOverlays(1, 30s).size(), 1u) << describeWindows();
    ASSERT_NO_FATAL_FAILURE(cancelCapture());

    // Escape while recording keeps the combination.
    ASSERT_TRUE(waitUntil([&] { return hasFocus(window); }, 30s)) << describeWindows();
    ASSERT_TRUE(pressKey("space"));
    ASSERT_TRUE(recording());
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(notRecording());
    EXPECT_EQ(stored("captureScreenshot"), R"({"carbonKeyCode":18,"carbonModifiers":768})");
    EXPECT_EQ(traced("shortcut-changed captureScreenshot"), 1);
    EXPECT_TRUE(settingsWindow().has_value()) << "Escape closed the window instead";

    ASSERT_TRUE(pressKey("ctrl+Tab"));
    ASSERT_TRUE(showsTab("About"));
    saveShot(window, "about.png");
}

TEST_P(SettingsTest, ACombinationAnotherClientHoldsIsRefused) {
    // The test's own client holds Ctrl+Alt+T (evdev 20 = X key code 28).
    xcb_connection_t* c = x().connection();
    xcb_generic_error_t* grabError = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, x().root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 28,
                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(grabError, nullptr);
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const xcb_window_t window = openSettings();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(pressKey("ctrl+Tab"));
    ASSERT_TRUE(showsTab("Shortcuts"));
    // The second recorder: Capture Image.
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(pressKey("Tab"));
    ASSERT_TRUE(pressKey("space"));
    ASSERT_TRUE(recording());

    ASSERT_TRUE(pressKey("ctrl+alt+t"));
    ASSERT_TRUE(waitTraced("shortcut-taken captureImage")) << karvo().instanceErr();
    // Refused: the recorder goes on recording with the reason shown, and the combination it
    // tried is taken back out of the settings file (the taken report comes between the two).
    EXPECT_TRUE(recording());
    EXPECT_TRUE(waitUntil([&] { return stored("captureImage").empty(); }, 30s))
        << stored("captureImage");
    saveShot(window, "shortcuts-taken.png");
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(notRecording());
    EXPECT_EQ(stored("captureImage"), "");
}

// A FIFO where a settings file belongs, at the start and while Karvo runs: the instance
// listens, opens its settings window and answers `karvo capture`, says once per FIFO that it
// leaves the file alone, and the FIFO stays as it was. Opening one would wait for a writer.
TEST_P(SettingsTest, FifosAtTheSettingsFilesLeaveTheInstanceAnswering) {
    const std::string config = desktop().home() + "/.config";
    const std::string settings = config + "/app.karvo.Karvo.conf";
    const std::string updater = config + "/app.karvo.Karvo/updater.ini";
    std::filesystem::create_directories(config + "/app.karvo.Karvo");
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(updater.c_str(), 0600), 0);
    auto named = [&](const std::string& file) {
        const std::string out = karvo().instanceOut();
        const std::string line = "Settings file " + file + " is not a regular file";
        int n = 0;
        for (size_t at = 0; (at = out.find(line, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    auto isFifo = [](const std::string& file) {
        struct stat st {};
        return lstat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    auto captureAnswers = [&] {
        const RunResult capture = karvo().run({"capture"});
        EXPECT_EQ(capture.exitCode, 0) << capture.err;
        ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size())
            << describeWindows();
        ASSERT_NO_FATAL_FAILURE(cancelCapture());
    };

    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    // The General tab reads both: the preferences and the automatic update setting.
    const xcb_window_t window = openSettings();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(showsTab("General"));
    ASSERT_NO_FATAL_FAILURE(captureAnswers());
    EXPECT_EQ(named(settings), 1) << karvo().instanceOut();
    EXPECT_EQ(named(updater), KARVO_E2E_SELF_UPDATE ? 1 : 0) << karvo().instanceOut();

    // While it runs: a regular file with a shortcut, then a FIFO in its place again. The
    // shortcuts follow both, the second time without the shortcut and without waiting.
    ASSERT_EQ(unlink(settings.c_str()), 0);
    QSettings(QString::fromStdString(settings), QSettings::IniFormat)
        .setValue(QStringLiteral("GlobalShortcuts_captureScreenshot"),
                  QStringLiteral(R"({"carbonKeyCode":18,"carbonModifiers":768})"));
    ASSERT_TRUE(waitTraced("shortcut-changed captureScreenshot")) << karvo().instanceErr();
    ASSERT_EQ(unlink(settings.c_str()), 0);
    ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
    ASSERT_TRUE(waitTraced("shortcut-changed captureScreenshot", 2)) << karvo().instanceErr();
    ASSERT_TRUE(waitUntil([&] { return named(settings) == 2; }, 30s)) << karvo().instanceOut();
    ASSERT_NO_FATAL_FAILURE(captureAnswers());
    EXPECT_EQ(named(settings), 2) << karvo().instanceOut();
    EXPECT_TRUE(isFifo(settings));
    EXPECT_TRUE(isFifo(updater));
}

// A save folder whose name holds line breaks: the folder button keeps to one line. The
// picture is for a person to look at.
TEST_P(SettingsTest, AFolderNameWithLineBreaksShowsOnOneLine) {
    const std::string folder =
        desktop().home() + "/Shots\nof the long week of work and of more\nwork";
    std::filesystem::create_directories(folder);
    QSettings(QString::fromStdString(desktop().home() + "/.config/app.karvo.Karvo.conf"),
              QSettings::IniFormat)
        .setValue(QStringLiteral("saveFolderPath"), QString::fromStdString(folder));
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const xcb_window_t window = openSettings();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(showsTab("General"));
    saveShot(window, "general-folder-with-line-breaks.png");
}

INSTANTIATE_TEST_SUITE_P(Desktops, SettingsTest, ::testing::ValuesIn(xvfbDesktops()), desktopName);

} // namespace
} // namespace karvo::e2e
