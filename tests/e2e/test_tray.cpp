// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon as a panel sees it: a StatusNotifierWatcher of the test on the desktop's
// session bus receives the item's registration, reads its icon and its menu over
// com.canonical.dbusmenu, and clicks "Capture Image".
#include "harness/DesktopTest.h"

#include <QSettings>

#include <filesystem>

#include <sys/stat.h>

namespace karvo::e2e {
namespace {

// The watcher process writes what it sees to a log file and the tests poll that file, so a line is
// found even when it was written before the test looked. Tests that use the watcher start it
// before Karvo.
class TrayTest : public TracedDesktopTest {
protected:
    // Returns once the watcher has printed "ready" on its stdout. The extra arguments follow --log
    // on the command line, such as --click with the label of the entry to click.
    bool startWatcher(const std::vector<std::string>& extra, std::string* error) {
        std::vector<std::string> argv = {KARVO_E2E_TRAY_WATCHER, "--log", logPath()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        watcher_ = Process::start(
            {argv, desktop().environment(), {}, {desktop().dir() + "/watcher.err"}, 1}, error);
        if (!watcher_)
            return false;
        const auto ready = watcher_->readLine(30s);
        // An empty optional is unequal to "ready" too, so no line within 30 s fails the same way
        // as a wrong one.
        if (ready != std::optional<std::string>("ready")) {
            *error = "the watcher did not start: " + readFile(desktop().dir() + "/watcher.err");
            return false;
        }
        return true;
    }
    std::string logPath() { return desktop().dir() + "/watcher.log"; }
    // Gives only lines that end in a newline: "a\nb" yields just "a". A line the watcher is still
    // writing is left for a later read instead of being matched half done.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        std::string all = readFile(logPath()), line;
        for (char c : all) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }
    // Reads the whole log again on each try, so earlier lines count as well as new ones.
    bool waitForLine(const std::string& prefix, Millis timeout = 30s) {
        return waitUntil(
            [&] {
                // rfind from position 0 can match only at the start of the line, so "clicked "
                // does not match a line that merely contains it.
                for (const auto& l : logLines())
                    if (l.rfind(prefix, 0) == 0)
                        return true;
                return false;
            },
            timeout, 10ms);
    }

    std::unique_ptr<Process> watcher_;
};

TEST_P(TrayTest, APanelReadsTheIconAndMenuAndStartsACaptureFromIt) {
    {
        QSettings s(QString::fromStdString(desktop().home() + "/.config/app.karvo.Karvo.conf"),
                    QSettings::IniFormat);
        // Ctrl+Alt+T for the text capture, Ctrl+Return (no character) for the image capture.
        s.setValue(QStringLiteral("GlobalShortcuts_captureText"),
                   QStringLiteral(R"({"carbonKeyCode":17,"carbonModifiers":2304})"));
        s.setValue(QStringLiteral("GlobalShortcuts_captureImage"),
                   QStringLiteral(R"({"carbonKeyCode":36,"carbonModifiers":256})"));
    }
    // Installed as the package installs it, into the user's hicolor theme.
    const std::string symbolic = desktop().home() + "/.local/share/icons/hicolor/symbolic/apps";
    std::filesystem::create_directories(symbolic);
    ASSERT_TRUE(
        writeFile(symbolic + "/app.karvo.Karvo-symbolic.svg", readFile(KARVO_E2E_SYMBOLIC_ICON)));
    std::string error;
    ASSERT_TRUE(startWatcher({"--click", "Capture Image"}, &error)) << error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;

    ASSERT_TRUE(waitForLine("clicked ")) << readFile(logPath()) << karvo().instanceErr();
    std::vector<std::string> lines = logLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("registered :", 0), 0u) << lines[0]; // Qt's own connection
    // The theme's name, which a panel draws in its own colours; the pixmap beside it for hosts
    // that cannot find it.
    EXPECT_EQ(lines[2], "iconname app.karvo.Karvo-symbolic");
    EXPECT_TRUE(lines[1] == "icon 16x16" || lines[1] == "icon 22x22" || lines[1] == "icon 32x32" ||
                lines[1] == "icon 64x64" || lines[1] == "icon 128x128")
        << lines[1];
    // The menu: labels, order, separators and key hints (id numbers are Qt's own).
    std::vector<std::string> menu;
    for (size_t i = 2; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (l.rfind("separator ", 0) == 0) {
            menu.push_back("---");
        } else if (l.rfind("item ", 0) == 0) {
            l = l.substr(5);
            menu.push_back(l.substr(l.find(' ') + 1));
        }
    }
    EXPECT_EQ(menu, (std::vector<std::string>{
                        "Start Capture -", "---", "Capture Image -", "Capture Text Control+Alt+T",
                        "---", "Check for Updates... -", "---", "Preferences... Control+,",
                        "About -", "---", "Quit Control+Q"}));

    // The click started an image capture.
    EXPECT_TRUE(waitUntil(
        [&] {
            return karvo().instanceErr().find("karvo-trace: menu-capture image") !=
                   std::string::npos;
        },
        30s))
        << karvo().instanceErr();
    ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size()) << describeWindows();
    ASSERT_NO_FATAL_FAILURE(cancelCapture());
}

// A German session: the menu a panel reads is German, its key hints as before.
TEST_P(TrayTest, AGermanSessionGetsAGermanMenu) {
    karvo().setVariable("LANG", "de_DE.UTF-8");
    std::string error;
    ASSERT_TRUE(startWatcher({}, &error)) << error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    std::vector<std::string> menu;
    const bool read = waitUntil(
        [&] {
            menu.clear();
            for (const std::string& l : logLines()) {
                if (l.rfind("separator ", 0) == 0)
                    menu.push_back("---");
                else if (l.rfind("item ", 0) == 0)
                    menu.push_back(l.substr(l.find(' ', 5) + 1));
            }
            return !menu.empty() && menu.back().rfind("Beenden", 0) == 0;
        },
        30s, 10ms);
    ASSERT_TRUE(read) << readFile(logPath()) << karvo().instanceErr();
    EXPECT_EQ(menu, (std::vector<std::string>{
                        "Aufnahme starten -", "---", "Bild aufnehmen -", "Text aufnehmen -", "---",
                        "Nach Aktualisierungen suchen … -", "---", "Einstellungen … Control+,",
                        "Über -", "---", "Beenden Control+Q"}));
}

TEST_P(TrayTest, AStoredFalseRegistersNoItem) {
    {
        QSettings s(QString::fromStdString(desktop().home() + "/.config/app.karvo.Karvo.conf"),
                    QSettings::IniFormat);
        s.setValue(QStringLiteral("showInMenuBar"), false);
    }
    std::string error;
    ASSERT_TRUE(startWatcher({}, &error)) << error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    // A shown item registers within milliseconds of the start.
    EXPECT_FALSE(waitForLine("registered", 1500ms)) << "a hidden item registered";
}

// The session bus daemon restarts under a running instance: its name, its object, its tray item
// and its notifications come back on the new bus, and a launcher's D-Bus activation, which
// starts a process that hands its request to the instance, reaches it.
TEST_P(TrayTest, AfterTheSessionBusRestartsEverythingIsOnTheNewBus) {
    const std::string folder = desktop().dir() + "/shots";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(writeFile(desktop().home() + "/.config/app.karvo.Karvo.conf",
                          "[General]\nsaveFolderPath=" + folder + "\n"));
    std::string error;
    ASSERT_TRUE(startWatcher({}, &error)) << error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_TRUE(waitForLine("registered")) << readFile(logPath()) << karvo().instanceErr();
    // Running, not only listening: as its event loop starts, Qt asks the bus a question that
    // is never answered when the bus goes away under it, and the instance would answer no
    // request after that. A forwarded request comes back once the loop runs (a loaded machine
    // may take longer than one forwarder's patience to get there).
    ASSERT_TRUE(waitUntil([&] { return karvo().run({"--autostart"}).exitCode == 0; }, 60s))
        << karvo().instanceErr();

    // What a launcher's activation starts; the new bus reads it as it starts.
    const std::string services = desktop().home() + "/.local/share/dbus-1";
    mkdir(services.c_str(), 0700);
    mkdir((services + "/services").c_str(), 0700);
    ASSERT_TRUE(writeFile(services + "/services/app.karvo.Karvo.service",
                          "[D-BUS Service]\nName=app.karvo.Karvo\nExec=" +
                              std::string(Karvo::binary()) + " --autostart\n"));
    ASSERT_TRUE(desktop().restartBus(&error)) << error;
    watcher_.reset();
    ASSERT_TRUE(writeFile(logPath(), ""));
    ASSERT_TRUE(startWatcher({}, &error)) << error;
    auto notifications =
        Process::start({{KARVO_E2E_NOTIFICATION_SERVER, "--log", desktop().dir() + "/notes.log"},
                        desktop().environment(),
                        {},
                        {desktop().dir() + "/notes.err"},
                        1},
                       &error);
    ASSERT_TRUE(notifications) << error;
    ASSERT_EQ(notifications->readLine(30s), std::optional<std::string>("ready"))
        << readFile(desktop().dir() + "/notes.err");

    // At once, before the instance may have found the new bus.
    const RunResult call =
        runCommand({"gdbus", "call", "--session", "--dest", "app.karvo.Karvo", "--object-path",
                    "/app/karvo/Karvo", "--method", "org.freedesktop.Application.ActivateAction",
                    "capture", "[]", "{}"},
                   desktop().environment(), desktop().dir(), 60s);
    EXPECT_EQ(call.exitCode, 0) << call.out << call.err << karvo().instanceErr();
    ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size())
        << karvo().instanceErr() << describeWindows();
    ASSERT_TRUE(waitForKeyboardGrab());
    drag(QPoint(100, 100), QPoint(300, 220));
    ASSERT_TRUE(pressKey("ctrl+s"));
    ASSERT_TRUE(waitForNoOverlay());
    EXPECT_TRUE(waitUntil(
        [&] {
            return readFile(desktop().dir() + "/notes.log").find("Screenshot Saved") !=
                   std::string::npos;
        },
        30s, 50ms))
        << readFile(desktop().dir() + "/notes.log") << karvo().instanceOut();
    EXPECT_TRUE(waitForLine("registered")) << "no tray item on the new bus";
    EXPECT_EQ(karvo().instanceOut().find("no session bus"), std::string::npos)
        << karvo().instanceOut();
    // And it ends cleanly, with all of it on the new connection.
    EXPECT_EQ(karvo().run({"quit"}).exitCode, 0);
    EXPECT_EQ(karvo().instance()->wait(60s), std::optional<int>(0)) << karvo().instanceErr();
}

TEST_P(TrayTest, QuitEndsTheInstanceCleanly) {
    std::string error;
    ASSERT_TRUE(startWatcher({"--click", "Quit"}, &error)) << error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_TRUE(waitForLine("clicked Quit")) << readFile(logPath());
    // A wait that times out gives no exit code and fails here as well. The socket is looked for
    // only after this.
    EXPECT_EQ(karvo().instance()->wait(30s), std::optional<int>(0)) << karvo().instanceErr();
    EXPECT_FALSE(fileExists(karvo().socketPath()));
}

// No watcher on the bus: the icon goes into an XEmbed tray (trayer, a panel of the X era).
TEST_P(TrayTest, WithoutAWatcherTheIconSitsInAnXEmbedTray) {
    const std::string trayer = findProgram("trayer");
    if (trayer.empty())
        GTEST_SKIP() << "trayer is not installed (scripts/deps.sh --test)";
    std::string error;
    auto panel = Process::start({{trayer, "--edge", "bottom", "--align", "right", "--widthtype",
                                  "request", "--heighttype", "pixel", "--height", "24"},
                                 desktop().environment(),
                                 {},
                                 {desktop().dir() + "/trayer.err"},
                                 -1},
                                &error);
    ASSERT_TRUE(panel) << error;
    // The tray's selection has an owner once trayer is up.
    xcb_connection_t* c = x().connection();
    const xcb_atom_t selection = x().atom("_NET_SYSTEM_TRAY_S0");
    ASSERT_TRUE(waitUntil(
        [&] {
            // The reply is null on an error, which counts as not owned yet. It is allocated by xcb
            // and must be freed, so the answer is taken out first.
            auto* r =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
            const bool owned = r && r->owner != XCB_NONE;
            std::free(r);
            return owned;
        },
        30s))
        << readFile(desktop().dir() + "/trayer.err");
    ASSERT_TRUE(karvo().startInstance(&error)) << error;

    // Somewhere below the root, not a top-level: a window of ours embedded in the tray.
    auto embedded = [&] {
        // Walks the window tree with an explicit stack, starting from top-levels that are not
        // Karvo's. Leaving those out keeps an icon window that is not embedded, and its children,
        // from passing the test.
        std::vector<xcb_window_t> todo;
        for (const WindowInfo& top : x().topLevels())
            if (top.wmClass != "karvo,Karvo")
                todo.push_back(top.id);
        while (!todo.empty()) {
            const xcb_window_t w = todo.back();
            todo.pop_back();
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            // A window can vanish between being listed and being queried; it is skipped and the
            // walk goes on.
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                const auto info = x().info(children[i]);
                // The window must be viewable, so one that is embedded but unmapped does not
                // count.
                if (info && info->viewable && info->wmClass == "karvo,Karvo") {
                    std::free(tree);
                    return true;
                }
                // Children that do not match are searched in turn, since the icon may sit several
                // levels down.
                todo.push_back(children[i]);
            }
            std::free(tree);
        }
        return false;
    };
    // Docking happens some time after the start, so the whole walk is repeated until it succeeds.
    EXPECT_TRUE(waitUntil(embedded, 30s)) << describeWindows() << karvo().instanceErr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, TrayTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, false}),
                         desktopName);

} // namespace
} // namespace karvo::e2e
