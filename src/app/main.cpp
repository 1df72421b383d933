#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace karvo;

namespace {

bool hasGraphicalSession() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

int forward(const Command& command) {
    std::string reply;
    switch (forwardToRunningInstance(command.wireForm(), &reply)) {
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
    std::fprintf(stderr, "karvo: could not reach the running instance\n");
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
    default:
        break;
    }

    // A running instance takes the request; this process builds no GUI for it.
    if (const int rc = forward(command); rc >= 0)
        return rc;
    if (command.kind == Command::Kind::quit) {
        std::fprintf(stderr, "karvo: no running instance to quit\n");
        return 1;
    }

    InstanceLock lock;
    if (!lock.tryAcquire()) {
        // Another process is starting up as the instance: give it the request once it listens.
        const bool acquired = lock.waitAndAcquire(5000);
        if (!acquired || forward(command) < 0) {
            if (!acquired) {
                std::fprintf(stderr, "karvo: another instance is starting and did not answer\n");
                return 1;
            }
        } else {
            return 0;
        }
    }

    if (!hasGraphicalSession()) {
        std::fprintf(stderr, "karvo: no graphical session: DISPLAY is not set. Karvo needs an "
                             "X11 desktop (or Xwayland) to capture the screen.\n");
        return 1;
    }
    // Screen capture goes through X11; under Wayland that means Xwayland.
    qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Karvo"));
    QApplication::setOrganizationDomain(QStringLiteral("karvo.app"));
    QApplication::setDesktopFileName(QStringLiteral(KARVO_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);

    Application karvo;
    QString error;
    if (!karvo.start(&error)) {
        std::fprintf(stderr, "karvo: cannot listen for requests: %s\n", qPrintable(error));
        return 1;
    }
    karvo.run(command);
    return app.exec();
}
