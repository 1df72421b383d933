#include "app/Application.h"

#include "app/SingleInstance.h"
#include "capture/ImageOutput.h"
#include "capture/NotificationManager.h"
#include "capture/OutcomeServices.h"
#include "capture/OverlayController.h"
#include "capture/OverlayWindow.h"
#include "capture/PermissionManager.h"
#include "capture/ScreenshotService.h"
#include "capture/SoundManager.h"
#include "capture/Toast.h"
#include "platform/CursorControl.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/x11/X11WindowActivation.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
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

OverlayFactory overlayFactory() {
    return [](const QImage& image, const DisplayScreen& screen) -> std::unique_ptr<Overlay> {
        const QString dir = hooks().dumpDir;
        if (!dir.isEmpty()) {
            // Off the main thread: a test reads the frozen pixels, the user never waits.
            const QString path = QDir(dir).filePath(screen.name + QStringLiteral(".png"));
            (void)QtConcurrent::run([image, path] {
                const QString tmp = path + QStringLiteral(".part");
                if (image.save(tmp, "PNG", 0))
                    QFile::rename(tmp, path);
            });
        }
        return OverlayWindow::make(image, screen);
    };
}

} // namespace

Application::Application() {
    static X11WindowActivation activation;
    CaptureEnvironment env;
    env.screens = &systemScreens();
    env.capture = &ScreenshotService::shared();
    env.permission = &PermissionManager::shared();
    env.activation = &activation;
    env.cursor = &systemCursor();
    env.scheduler = &systemScheduler();
    env.makeOverlay = overlayFactory();
    env.firstOverlayShown = [] { trace("first-overlay-shown"); };
    env.clipboard = &systemClipboard();
    env.toast = &Toast::shared();
    env.sound = &SoundManager::shared();
    // Made now, so that it hears the answers to every notification of this run.
    env.notifications = &NotificationManager::shared();
    env.saveFolderPath = [] { return storedSaveFolderPath(); };
    // The recognizer and the tray preview are installed when they exist.
    controller_ = std::make_unique<OverlayController>(std::move(env));
}

Application::~Application() = default;

bool Application::start(QString* error) {
    server_ =
        new InstanceServer([this](const std::string& line) { return handleRequest(line); }, this);
    if (!server_->listen(error))
        return false;
    // Off the launch path: a second later, when the desktop has settled.
    QTimer::singleShot(1000, this, [this] {
        if (!controller_->isCapturing())
            ScreenshotService::shared().warmUp();
    });
    // The application id names us on the session bus too, where there is one.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.registerService(QStringLiteral(KARVO_APP_ID));
    return true;
}

std::string Application::handleRequest(const std::string& line) {
    const Command command = parseWireCommand(line);
    if (command.kind == Command::Kind::usageError)
        return "error " + command.error;
    run(command);
    return "ok";
}

void Application::run(const Command& command) {
    switch (command.kind) {
    case Command::Kind::capture:
        hooks().sinceRequest.start();
        controller_->beginCapture(command.mode);
        break;
    case Command::Kind::quit:
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        break;
    default:
        break; // the settings window arrives with the application shell
    }
}

} // namespace karvo
