// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeNotificationServer.h"

#include <QDBusError>

namespace karvo::test {

// Session services played by objects exported on a D-Bus connection. Registration exports the
// slots and claims the service name; incoming calls are then recorded in arrival order and passed
// to an optional hook, which runs before the call is answered.
bool FakeNotificationServer::registerOn(QDBusConnection bus, bool ownName) {
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    return !ownName || bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationServer::Notify(const QString& appName, uint, const QString& appIcon,
                                    const QString& summary, const QString& body,
                                    const QStringList& actions, const QVariantMap& hints, int) {
    // The error reply takes the place of the return value; nothing is recorded and no id is used
    // up.
    if (!failWith.isEmpty()) {
        sendErrorReply(QDBusError::Failed, failWith);
        return 0;
    }
    received.push_back({nextId_, appName, appIcon, summary, body, actions, hints});
    // The hook sees the id that the reply will carry, 1 for the first notification, since the
    // counter advances only on return.
    if (onNotify)
        onNotify(received.back());
    return nextId_++;
}

QStringList FakeNotificationServer::GetCapabilities() {
    return {QStringLiteral("body")};
}

void FakeNotificationServer::CloseNotification(uint id) {
    emit NotificationClosed(id, 3);
}

// The object is exported before the name is claimed, so a caller that finds the name also finds
// the object.
bool FakeFileManager::registerOn(QDBusConnection bus) {
    return bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString& startupId) {
    calls.push_back({uris, startupId});
    if (onShowItems)
        onShowItems(calls.back());
}

} // namespace karvo::test
