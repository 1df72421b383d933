// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/EngineThreads.h"
#include "app/InstanceFolder.h"
#include "app/SingleInstance.h"
#include "app/TextCommand.h"
#include "app/Translations.h"
#include "platform/IdleRelease.h"
#include "platform/SessionType.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace karvo;

namespace {

bool hasGraphicalSession() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

int forward(const std::string& socketPath, const Command& command) {
    std::string reply;
    std::string error;
    switch (forwardToRunningInstance(socketPath, command.wireForm(), &reply, &error)) {
    case ForwardResult::delivered:
        if (reply != "ok") {
            std::fprintf(stderr, "karvo: the running instance refused the request: %s\n",
                         reply.c_str());
            return 1;
        }
        return 0;
    case ForwardResult::noInstance:
        return -1;
    case ForwardResult::failed:
        break;
    }
    std::fprintf(stderr, "karvo: could not reach the running instance: %s\n", error.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const Command command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.kind) {
    case Command::Kind::usageError:
        std::fprintf(stderr, "karvo: %s\n\n%s", command.error.c_str(), usageText());
        return 2;
    case Command::Kind::help:
        std::fputs(usageText(), stdout);
        return 0;
    case Command::Kind::version:
        std::printf("karvo %s\n", KARVO_VERSION);
        return 0;
    case Command::Kind::text:
        restartWithOneEngineThread(argv);
        return runTextCommand(command, argc, argv);
    default:
        break;
    }

    const InstanceFolder folder = resolveInstanceFolder(currentFolderEnvironment());
    if (!folder.notice.empty())
        std::fprintf(stderr, "karvo: %s\n", folder.notice.c_str());
    if (folder.path.empty())
        return 1;
    const std::string socketPath = instanceSocketPath(folder.path);

    // A running instance takes the request; this process builds no GUI for it.
    if (const int rc = forward(socketPath, command); rc >= 0)
        return rc;
    if (command.kind == Command::Kind::quit) {
        std::fprintf(stderr, "karvo: no running instance to quit\n");
        return 1;
    }

    // About to become the instance, which recognizes text.
    restartWithOneEngineThread(argv);
    InstanceLock lock(instanceLockPath(folder.path));
    if (!lock.error().empty()) {
        std::fprintf(stderr, "karvo: %s\n", lock.error().c_str());
        return 1;
    }
    // Another process holding the lock is becoming the instance: hand it the request as soon
    // as it listens. Should it die first, the lock comes free and this one takes over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!lock.tryAcquire()) {
        if (const int rc = forward(socketPath, command); rc >= 0)
            return rc;
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr,
                         "karvo: another karvo is starting and did not listen on %s within "
                         "10 seconds\n",
                         socketPath.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    if (!hasGraphicalSession()) {
        std::fprintf(stderr, "karvo: no graphical session: neither WAYLAND_DISPLAY nor DISPLAY "
                             "is set. Karvo needs a Wayland or X11 desktop to capture the "
                             "screen.\n");
        return 1;
    }
    // The toolkit would make a missing runtime folder, or use a shared one; later clients
    // must still find the socket where this instance put it.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && *runtime && folder.path != runtime) {
        // A Wayland socket is named relative to the runtime folder: keep finding it.
        if (const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
            !wayland.isEmpty() && !wayland.startsWith('/'))
            qputenv("WAYLAND_DISPLAY", QByteArray(runtime) + '/' + wayland);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder.path));
    }
    // Wayland in a Wayland session, X11 otherwise, unless the user chose. Without Qt's Wayland
    // plugin Qt would abort; XWayland at least keeps the tray and says why captures fail.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const PlatformChoice choice =
            chooseQtPlatform(qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                             hasWaylandPlugin(platformPluginFolders()));
        if (!choice.notice.isEmpty())
            std::fprintf(stderr, "karvo: %s\n", qPrintable(choice.notice));
        if (choice.platform.isEmpty())
            return 1;
        qputenv("QT_QPA_PLATFORM", choice.platform);
    }

    keepTheHeapTrimmable();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Karvo"));
    QApplication::setOrganizationDomain(QStringLiteral("karvo.app"));
    QApplication::setDesktopFileName(QStringLiteral(KARVO_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    installTranslations(app);

    Application karvo;
    // Ended by the session (logout, kill, Ctrl+C): the same clean exit as `karvo quit`. Set
    // before listening, so that whoever sees the socket may also signal us.
    Command quit;
    quit.kind = Command::Kind::quit;
    TerminationSignals onTermination([&karvo, quit] { karvo.run(quit); });
    QString error;
    if (!karvo.start(socketPath, &error)) {
        std::fprintf(stderr, "karvo: cannot listen for requests: %s\n", qPrintable(error));
        return 1;
    }
    karvo.launch(command);
    return app.exec();
}
