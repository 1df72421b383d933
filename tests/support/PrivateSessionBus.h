// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace karvo::test {

// A dbus-daemon of our own for one test: no service activation, so nothing on the machine
// answers in place of the test's fakes. Check isRunning(); dbus-daemon may be missing.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    QString whyNot() const { return whyNot_; }
    // A new connection with its own unique name on the bus.
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString whyNot_;
    QStringList connections_;
};

} // namespace karvo::test
