// SPDX-License-Identifier: GPL-3.0-or-later
// The end-to-end tests' notification server and file manager on the desktop's session bus.
// Writes one line per Notify and ShowItems to the log file, prints "ready" on stdout once it
// owns its names, and with --invoke <action> answers every notification as a user would, by
// choosing that action.
//
//   notification_server --log <file> [--invoke <action>] [--no-file-manager]

#include "support/FakeNotificationServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QTimer>

#include <cstdio>

using karvo::test::FakeFileManager;
using karvo::test::FakeNotificationServer;
using karvo::test::ReceivedNotification;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    QFile log(option("--log"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "cannot open the log\n");
        return 1;
    }
    auto write = [&](const QStringList& fields) {
        log.write((fields.join(u'\t') + u'\n').toUtf8());
    };
    const QString invoke = option("--invoke");

    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeNotificationServer server;
    FakeFileManager files;
    server.onNotify = [&](const ReceivedNotification& n) {
        write({QStringLiteral("notify"), QString::number(n.id), n.appName, n.summary, n.body,
               n.actions.join(u','), n.hints.value(QStringLiteral("image-path")).toString(),
               n.hints.value(QStringLiteral("desktop-entry")).toString(), n.appIcon});
        if (invoke.isEmpty())
            return;
        const uint id = n.id;
        QTimer::singleShot(100, &server, [&server, id, invoke] {
            emit server.ActivationToken(id, QStringLiteral("e2e-token"));
            emit server.ActionInvoked(id, invoke);
        });
    };
    files.onShowItems = [&](const FakeFileManager::Call& call) {
        write({QStringLiteral("showitems"), call.uris.join(u' '), call.startupId});
    };
    if (!server.registerOn(bus) ||
        (!args.contains(QStringLiteral("--no-file-manager")) && !files.registerOn(bus))) {
        std::fprintf(stderr, "cannot register on the session bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
