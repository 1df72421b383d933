// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dbus/SessionBus.h"

#include "core/Log.h"

namespace karvo {
namespace {

const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");

// Without an address there is nothing to reconnect to (Qt may still have found a bus).
bool hasAddress() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace

SessionBus::SessionBus(int retryMs, QObject* parent)
    : QObject(parent), bus_(QDBusConnection::sessionBus()) {
    retry_.setInterval(retryMs);
    connect(&retry_, &QTimer::timeout, this, [this] { ensureConnected(); });
    if (bus_.isConnected())
        watch();
    else
        setRetrying(true);
}

SessionBus::~SessionBus() {
    if (!name_.isEmpty()) {
        bus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name_);
    }
}

void SessionBus::watch() {
    // The library's own signal when the connection drops; it comes from no sender.
    bus_.connect(QString(), kLocalPath, kLocalInterface, QStringLiteral("Disconnected"), this,
                 SLOT(disconnected()));
}

void SessionBus::setRetrying(bool on) {
    if (on && hasAddress())
        retry_.start();
    else
        retry_.stop();
}

void SessionBus::disconnected() {
    if (bus_.isConnected())
        return;
    printLine(QStringLiteral("Lost the session bus: connecting again when it is back"));
    setRetrying(true);
}

bool SessionBus::ensureConnected() {
    if (bus_.isConnected())
        return true;
    if (!hasAddress())
        return false;
    const QString name = QStringLiteral("karvo-session-%1").arg(++connections_);
    QDBusConnection fresh = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!fresh.isConnected()) {
        // Each name holds its connection until it is let go.
        fresh = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    const QString old = name_;
    bus_ = fresh;
    name_ = name;
    if (!old.isEmpty())
        QDBusConnection::disconnectFromBus(old);
    setRetrying(false);
    watch();
    printLine(QStringLiteral("Connected to the session bus again"));
    emit reconnected();
    return true;
}

} // namespace karvo
