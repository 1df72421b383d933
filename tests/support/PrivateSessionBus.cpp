// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PrivateSessionBus.h"

#include <QFile>
#include <QStandardPaths>

namespace karvo::test {

// Starts a dbus-daemon with its configuration and socket in a temporary folder, reads the address
// it prints, and opens named connections to it. An early return from the constructor leaves
// address_ empty, so isRunning() is false, and puts the reason in whyNot_. connect() remembers
// each name so that the destructor can drop the connections before it ends the daemon.
PrivateSessionBus::PrivateSessionBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        whyNot_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        whyNot_ = file.errorString();
        return;
    }
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=" +
        dir_.path().toUtf8() +
        "</listen>\n  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
        "  </policy>\n</busconfig>\n");
    // Closing flushes the buffered text, so the daemon reads the whole configuration.
    file.close();
    // Without forking, the daemon stays the direct child that the destructor can end. It prints
    // its address to standard output, where readLine() picks it up.
    daemon_.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) {
        whyNot_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return;
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        // A daemon that ignores the polite request for 3 seconds is killed; the wait after it
        // collects the ended process.
        if (!daemon_.waitForFinished(3000))
            daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString& name) {
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace karvo::test
