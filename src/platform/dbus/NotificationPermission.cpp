// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dbus/NotificationPermission.h"

#include "core/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace karvo {

// Probes the notification server with an asynchronous GetCapabilities call and logs a failure; a
// bus that is not connected is logged at once and no call is made.
void requestNotificationPermission(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        printLine(QStringLiteral("Notification permission error: ") + bus.lastError().message());
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    // The watcher has no parent, so it must free itself when the call finishes.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<QStringList> reply = *w;
                         // Only success or failure matters; the capabilities themselves are
                         // dropped.
                         if (reply.isError())
                             printLine(QStringLiteral("Notification permission error: ") +
                                       reply.error().message());
                         // Deferred, because the watcher is still emitting the signal that runs
                         // this lambda.
                         w->deleteLater();
                     });
}

} // namespace karvo
