// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/AppState.h"
#include "app/DesktopActivation.h"
#include "app/HotkeyManager.h"
#include "app/Launch.h"
#include "app/PermissionWindow.h"
#include "app/Restart.h"
#include "app/SettingsScene.h"
#include "app/SettingsWindow.h"
#include "app/SingleInstance.h"
#include "app/Updates.h"
#include "capture/ImageOutput.h"
#include "capture/OverlayController.h"
#include "capture/OverlayWindow.h"
#include "capture/PermissionManager.h"
#include "capture/ScreenshotService.h"
#include "capture/Toast.h"
#include "core/Log.h"
#include "menubar/StatusBarController.h"
#include "platform/CursorControl.h"
#include "platform/FilePages.h"
#include "platform/IdleRelease.h"
#include "platform/PrivacySettings.h"
#include "platform/QtClipboard.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/SessionType.h"
#include "platform/canberra/SoundManager.h"
#include "platform/dbus/NotificationManager.h"
#include "platform/dbus/NotificationPermission.h"
#include "platform/dbus/SessionBus.h"
#include "platform/portal/PortalGlobalShortcuts.h"
#include "platform/wayland/WaylandPlatform.h"
#include "platform/x11/X11Atoms.h"
#include "platform/x11/X11CompositorProbe.h"
#include "platform/x11/X11DisplayCapturer.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11KeyboardGrab.h"
#include "platform/x11/X11WindowActivation.h"
#include "platform/x11/X11WindowsOffScreen.h"
#include "preferences/Preferences.h"
#include "settings/FolderChooser.h"
#include "settings/LoginItem.h"
#include "settings/SettingsTabs.h"
#include "shortcuts/KeyGrabShortcuts.h"
#include "shortcuts/ShortcutNames.h"
#include "text/EngineOCRService.h"
#include "text/TextEngineModule.h"
#include "update/QtUpdateDialogs.h"
#include "update/UpdaterManager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <cstdio>

namespace karvo {
namespace {

// Test and measurement hooks, off unless their variables are set.
struct Hooks {
    QString dumpDir = qEnvironmentVariable("KARVO_TEST_DUMP_DIR");
    bool trace = qEnvironmentVariableIsSet("KARVO_TRACE");
    QElapsedTimer sinceRequest;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

void trace(const char* what) {
    if (hooks().trace)
        std::fprintf(stderr, "karvo-trace: %s %.2f ms\n", what,
                     static_cast<double>(hooks().sinceRequest.nsecsElapsed()) / 1e6);
}

void trace(const char* what, const QString& name) {
    if (hooks().trace)
        std::fprintf(stderr, "karvo-trace: %s %s\n", what, qPrintable(name));
}

QStringList allShortcutNames() {
    QStringList names;
    for (const ShortcutName& n : shortcutNames)
        names << QLatin1String(n.name);
    return names;
}

// The recorded global shortcuts as the editor sees key presses.
std::vector<ReservedKey> recordedCombinations(const GlobalShortcuts& shortcuts) {
    std::vector<ReservedKey> keys;
    for (const ShortcutName& n : shortcutNames) {
        const std::optional<Shortcut> s = shortcuts.shortcut(QLatin1String(n.name));
        const std::optional<KeyCombination> c = s ? combinationOf(*s) : std::nullopt;
        if (!c)
            continue;
        keys.push_back({c->evdevCode, qtModifiersOf(c->modifiers)});
    }
    return keys;
}

OverlayFactory overlayFactory(KeyboardGrab& keyboard, const GlobalShortcuts& shortcuts) {
    return [&keyboard, &shortcuts](const QImage& image,
                                   const DisplayScreen& screen) -> std::unique_ptr<Overlay> {
        const QString dir = hooks().dumpDir;
        if (!dir.isEmpty()) {
            // Off the main thread: a test reads the frozen pixels, the user never waits.
            // A second X screen's monitors may have the same names as the first's.
            const QString name = screen.xScreen == 0
                                     ? screen.name
                                     : screen.name + u'-' + QString::number(screen.xScreen);
            const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
            (void)QtConcurrent::run([image, path] {
                const QString tmp = path + QStringLiteral(".part");
                if (image.save(tmp, "PNG", 0))
                    QFile::rename(tmp, path);
            });
        }
        auto window = std::make_unique<OverlayWindow>(image, screen, keyboard);
        // A shortcut pressed during the capture does nothing in it.
        window->selectionView()->reservedKeys = [&shortcuts] {
            return recordedCombinations(shortcuts);
        };
        return window;
    };
}

// Screen capture is not permitted: one line for the log beside the permission window.
void noteRefusal() {
    printLine(QStringLiteral("Screen recording permission is missing: the desktop refused the "
                             "screenshot."));
}

} // namespace

// The implementations this program runs with, picked once. None of them lives in a static:
// all go with the application object, while QApplication is still there.
struct Application::Services {
    explicit Services(Application* app) : owner(app) {
        capturer.setFramesReleased([this] { idle.restartSoon(); });
    }
    ~Services() { capturer.setFramesReleased({}); }

    Application* const owner;
    const SessionType session = currentSessionType();
    X11DisplayCapturer capturer;
    // In a Wayland session the compositor's own facilities; X11 ones find no X server there.
    std::unique_ptr<DisplayCapturer> waylandCapturer =
        session == SessionType::wayland ? makeWaylandCapturer([app = owner] {
            // From the capturing thread; dropped if the application is gone by then.
            QMetaObject::invokeMethod(
                app,
                [app] {
                    noteRefusal();
                    app->permissionWindow_->showPermissionWindow();
                },
                Qt::QueuedConnection);
        })
                                        : nullptr;
    ScreenshotService capture{waylandCapturer ? *waylandCapturer : capturer};
    PermissionManager permission;
    X11WindowActivation activation;
    std::unique_ptr<WindowsOffScreen> windows =
        session == SessionType::wayland
            ? std::unique_ptr<WindowsOffScreen>(std::make_unique<SyncWindowsOffScreen>())
            : std::make_unique<X11WindowsOffScreen>();
    X11KeyboardGrab keyboard;
    X11CompositorProbe compositor;
    QtClipboard clipboard;
    Toast toast{systemScreens(), systemScheduler(), compositor};
    SoundManager sound;
    SessionBus bus;
    // Made now, so that it hears the answers to every notification of this run.
    NotificationManager notifications{bus.connection()};
    // Loaded at the first recognition, not at start-up; let go at the idle release.
    TextModule textModule{installedTextModule(QLocale::system())};
    EngineOCRService ocr{textModule.engineFactory(), systemScheduler()};
    ShortcutStore shortcutStore{allShortcutNames()};
    X11KeyGrabber keyGrabber;
    // A Wayland session's shortcuts go through the desktop's portal; X11 grabs keys.
    std::unique_ptr<GlobalShortcuts> shortcuts =
        session == SessionType::wayland
            ? std::unique_ptr<GlobalShortcuts>(
                  std::make_unique<PortalGlobalShortcuts>(shortcutStore, bus.connection()))
            : std::make_unique<KeyGrabShortcuts>(shortcutStore, keyGrabber);
    update::QtUpdateDialogs updateDialogs;
    // What the settings window's tabs change.
    Preferences preferences;
    XdgAutostart autostart;
    QtFolderChooser folderChooser;
    // The library and font pages resident once the launch has settled: what the idle
    // instance needs. Empty until then.
    std::vector<FileMapping> settledMappings;
    // A minute after the last frame was let go: the segments no monitor needs, the sound
    // player (its audio libraries are mapped only while it lives), the recognizer, the heap, and
    // the pages of code and fonts that captures made resident (painting, encoding, the editor),
    // which come back from the page cache at the next capture.
    IdleRelease idle{systemScheduler(), 60000, [this] {
                         capturer.releaseUnneeded();
                         sound.releasePlayer();
                         // The recognizer's engines and module, unless a recognition runs.
                         if (ocr.releaseEngines())
                             textModule.unload();
                         trimHeap();
                         if (!settledMappings.empty())
                             pageOut(grownMappings(settledMappings, readOnlyFileMappings()));
                         trace("idle-released");
                     }};
};

Application::Application() : services_(std::make_unique<Services>(this)) {
    // Every window's icon, which the taskbar and the window switcher show: the icon theme's,
    // else the artwork the package installs there.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral(KARVO_APP_ID), QIcon(QStringLiteral(":/karvo/app/" KARVO_APP_ID ".svg"))));
    Services& s = *services_;
    CaptureEnvironment env;
    env.screens = &systemScreens();
    env.capture = &s.capture;
    env.permission = &s.permission;
    env.activation = &s.activation;
    env.cursor = &systemCursor();
    env.windows = s.windows.get();
    env.scheduler = &systemScheduler();
    env.makeOverlay = overlayFactory(s.keyboard, *s.shortcuts);
    env.firstOverlayShown = [] { trace("first-overlay-shown"); };
    env.clipboard = &s.clipboard;
    env.toast = &s.toast;
    env.sound = &s.sound;
    env.notifications = &s.notifications;
    env.saveFolderPath = [] { return storedSaveFolderPath(); };
    env.ocr = &s.ocr;
    env.showPreview = [this](const QImage& image, const QByteArray& png, int seconds) {
        if (statusBar_)
            statusBar_->showPreview(image, png, seconds);
    };
    env.hidePreview = [this] {
        if (statusBar_)
            statusBar_->hidePreviewWindow();
    };
    permissionWindow_ = std::make_unique<PermissionWindowController>([] { openPrivacySettings(); });
    env.showPermissionWindow = [this] { permissionWindow_->showPermissionWindow(); };
    controller_ = std::make_unique<OverlayController>(std::move(env));
    updater_ = makeUpdaterManager(
        s.updateDialogs, systemScheduler(), [this] { return controller_->isCapturing(); },
        [this] { restart(); });
    appState_ = std::make_unique<AppState>();
    // For the end-to-end tests, which see one title whichever tab is shown.
    connect(appState_.get(), &AppState::shouldOpenSettingsChanged, this, [this](bool on) {
        if (on)
            trace("settings-tab", SettingsWindow::tabLabel(appState_->selectedSettingsTab()));
    });
    connect(appState_.get(), &AppState::selectedSettingsTabChanged, this,
            [](SettingsTab tab) { trace("settings-tab", SettingsWindow::tabLabel(tab)); });
    settings_ = std::make_unique<SettingsScene>(
        *appState_, systemScheduler(), SettingsScene::qtDesktop([this](QWidget* w) {
            services_->activation.activate(static_cast<std::uint32_t>(w->winId()));
        }),
        [this](QWidget* general, QWidget* shortcuts, QWidget* about) {
            installSettingsTabs(general, shortcuts, about, settingsTabsServices());
        });
}

SettingsTabsServices Application::settingsTabsServices() {
    Services& s = *services_;
    SettingsTabsServices tabs;
    tabs.general.preferences = &s.preferences;
    tabs.general.updater = updater_.get();
    tabs.general.loginItem = &s.autostart;
    tabs.general.folderChooser = &s.folderChooser;
    tabs.general.showInMenuBar = [this](bool on) {
        if (!statusBar_)
            return;
        if (on && !statusBar_->statusItem())
            statusBar_->setupStatusItem();
        statusBar_->setVisible(on);
    };
    tabs.shortcuts = s.shortcuts.get();
    tabs.about = karvoAboutInfo();
    tabs.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return tabs;
}

void Application::restart() {
    Handover h;
    // This program's file may be the replaced one by now: start the one at its path.
    h.program = QCoreApplication::applicationDirPath() + QStringLiteral("/karvo");
    h.stopListening = [this] {
        delete server_;
        server_ = nullptr;
    };
    h.listenAgain = [this] {
        server_ = new InstanceServer(
            socketPath_, [this](const std::string& line) { return handleRequest(line); }, this);
        std::string why;
        if (!server_->listen(&why))
            printLine(QStringLiteral("Cannot listen for requests: ") + QString::fromStdString(why));
    };
    h.quit = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    handOverToSuccessor(h);
}

Application::~Application() = default;

void Application::requestSettingsWhenFree() {
    // A capture keeps the keyboard and the screen: the window waits until it is over.
    if (controller_->isCapturing()) {
        systemScheduler().singleShot(100, this, [this] { requestSettingsWhenFree(); });
        return;
    }
    appState_->setShouldOpenSettings(true);
}

void Application::launch(const Command& initial) {
    // The tray and the shortcuts are up once start() returns; the notification server is
    // asked now, the settings window a moment later.
    requestNotificationPermission(services_->bus.connection());
    appState_->setShowsFirstRunLine(isFirstRun(initial, services_->preferences));
    scheduleLaunchSettingsRequest(initial, systemScheduler(), this,
                                  [this] { requestSettingsWhenFree(); });
    if (initial.kind != Command::Kind::reopen)
        run(initial);
}

bool Application::start(const std::string& socketPath, QString* error) {
    socketPath_ = socketPath;
    server_ = new InstanceServer(
        socketPath, [this](const std::string& line) { return handleRequest(line); }, this);
    std::string why;
    if (!server_->listen(&why)) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    connect(services_->shortcuts.get(), &GlobalShortcuts::takenChanged, this,
            [this](const QString& n) {
                if (services_->shortcuts->isTaken(n))
                    trace("shortcut-taken", n);
            });
    connect(services_->shortcuts.get(), &GlobalShortcuts::shortcutChanged, this,
            [](const QString& n) { trace("shortcut-changed", n); });
    // The tray first, then the shortcuts, as a user sees them come.
    StatusActions actions;
    actions.beginCapture = [this](CaptureMode mode) {
        trace("menu-capture", QLatin1String(captureModeName(mode)));
        Command c;
        c.kind = Command::Kind::capture;
        c.mode = mode;
        run(c);
    };
    actions.checkForUpdates = [this] { updater_->checkForUpdates(); };
    actions.openPreferences = [this] { appState_->requestSettings(SettingsTab::general); };
    actions.openAbout = [this] { appState_->requestSettings(SettingsTab::about); };
    actions.quit = [this] { run(parseCommandLine({"quit"})); };
    StatusBarController::Environment trayEnv;
    trayEnv.compositor = &services_->compositor;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        trayEnv.prepareWindow = [](QWidget& w) {
            x11::markAsAccessoryWindow(static_cast<xcb_window_t>(w.winId()));
        };
    statusBar_ = std::make_unique<StatusBarController>(
        std::move(actions),
        [this](const QString& name) { return services_->shortcuts->shortcut(name); },
        std::move(trayEnv));
    statusBar_->setupStatusItem();
    setupHotkeys(*services_->shortcuts, [this](CaptureMode mode) {
        trace("shortcut-capture", QLatin1String(captureModeName(mode)));
        Command c;
        c.kind = Command::Kind::capture;
        c.mode = mode;
        run(c);
    });
    if (services_->session == SessionType::xwaylandInWayland)
        printLine(xwaylandNotice(hasWaylandPlugin(platformPluginFolders())));
    // Off the launch path: a second later, when the desktop has settled.
    QTimer::singleShot(1000, this, [this] {
        // What the launch alone read of library code and fonts (start-up, the tray, the bus)
        // goes back to the kernel; what the idle instance uses comes back as it is touched.
        // Not under a capture, whose drag would wait for its pages.
        const bool capturing = controller_->isCapturing();
        if (!capturing)
            pageOut(readOnlyFileMappings());
        services_->settledMappings = readOnlyFileMappings();
        if (services_->session == SessionType::x11 && !capturing)
            services_->capture.warmUp();
    });
    activation_ = new DesktopActivation([this](const Command& c) { run(c); }, this);
    registerOnBus();
    // After a restart of the bus daemon, all of it again on the new connection; the tray item
    // is made anew, since Qt's stays on the connection it was made with.
    connect(&services_->bus, &SessionBus::reconnected, this, [this] {
        services_->notifications.setBus(services_->bus.connection());
        registerOnBus();
        if (statusBar_ && statusBar_->statusItem())
            statusBar_->setupStatusItem();
    });
    return true;
}

void Application::registerOnBus() {
    // The application id names us on the session bus too, where there is one.
    QDBusConnection bus = services_->bus.connection();
    if (!bus.isConnected())
        return;
    // The object first: a launcher's activation call arrives as soon as the name is ours.
    activation_->registerOn(bus);
    bus.registerService(QStringLiteral(KARVO_APP_ID));
}

std::string Application::handleRequest(const std::string& line) {
    // A launcher's D-Bus activation starts a process that hands its request here, after the
    // bus daemon restarted: the name must be ours again before that process ends, or the bus
    // gives up on the activation.
    services_->bus.ensureConnected();
    const Command command = parseWireCommand(line);
    if (command.kind == Command::Kind::usageError)
        return "error " + command.error;
    run(command);
    return "ok";
}

void Application::run(const Command& command) {
    switch (command.kind) {
    case Command::Kind::capture:
        // Through XWayland the capture would freeze only the X11 windows: say so instead.
        if (services_->session == SessionType::xwaylandInWayland) {
            printLine(xwaylandNotice(hasWaylandPlugin(platformPluginFolders())));
            break;
        }
        hooks().sinceRequest.start();
        controller_->beginCapture(command.mode);
        break;
    case Command::Kind::quit:
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        break;
    case Command::Kind::reopen:
        // Reopening shows the settings on their current tab; a login start shows nothing.
        if (!command.autostart)
            requestSettingsWhenFree();
        break;
    default:
        break;
    }
}

} // namespace karvo
