// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dbus/NotificationManager.h"

#include "core/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringBuilder>
#include <QVariantMap>

namespace karvo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

void printFailure(const QString& why) {
    printLine(QStringLiteral("Failed to show notification: ") % why);
}

} // namespace

NotificationManager::NotificationManager(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
    // A restarted server counts its ids from the start again: ours would name its
    // notifications, and another program's could reveal one of our files.
    watcher_ =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &NotificationManager::forgetServer);
    listen(true);
}

void NotificationManager::listen(bool on) {
    // Naming the service makes the bus deliver only the server's own signals.
    const auto hook = [this, on](const QString& signal, const char* slot) {
        if (on)
            bus_.connect(kService, kPath, kInterface, signal, this, slot);
        else
            bus_.disconnect(kService, kPath, kInterface, signal, this, slot);
    };
    hook(QStringLiteral("ActionInvoked"), SLOT(actionInvoked(uint, QString)));
    hook(QStringLiteral("NotificationClosed"), SLOT(notificationClosed(uint, uint)));
    hook(QStringLiteral("ActivationToken"), SLOT(activationToken(uint, QString)));
}

void NotificationManager::forgetServer() {
    ++serverGeneration_;
    fileURLs_.clear();
    activationTokens_.clear();
}

void NotificationManager::setBus(QDBusConnection bus) {
    listen(false);
    bus_ = std::move(bus);
    watcher_->setConnection(bus_);
    listen(true);
    // Another bus, another server: the ids of the old one name nothing any more.
    forgetServer();
}

NotificationManager::~NotificationManager() = default;

void NotificationManager::notifySaved(const QString& fileName, const QUrl& fileUrl) {
    if (!bus_.isConnected()) {
        printFailure(bus_.lastError().isValid() ? bus_.lastError().message()
                                                : QStringLiteral("no session bus"));
        return;
    }
    const QString url = fileUrl.toString(QUrl::FullyEncoded);
    const QString show = QString::fromLatin1(showActionIdentifier);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(KARVO_APP_ID));
    hints.insert(QStringLiteral("image-path"), url); // a thumbnail where the server shows one
    hints.insert(QStringLiteral("x-kde-urls"), QStringList{url}); // Plasma: drag the file out
    // The sound theme's shutter, played by the server; the copy sound stays our own.
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("screen-capture"));

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The application icon by its theme name, as the launcher entry names it.
    const QString appIcon = QStringLiteral(KARVO_APP_ID);
    // A server without the "actions" capability shows the notification and ignores them.
    call << QStringLiteral("Karvo") << 0u << appIcon << tr("Screenshot Saved") << fileName
         << QStringList{kDefaultAction, tr("Show"), show, tr("Show")} << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, url, generation = serverGeneration_](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    printFailure(reply.error().message());
                    return;
                }
                if (generation != serverGeneration_)
                    return; // an id of the server that has gone
                const uint id = reply.value();
                fileURLs_.insert(id, url);
                emit notificationPosted(id);
            });
}

void NotificationManager::actionInvoked(uint id, const QString& action) {
    if (action != kDefaultAction && action != QLatin1String(showActionIdentifier))
        return;
    const auto it = fileURLs_.constFind(id);
    if (it == fileURLs_.constEnd())
        return; // another program's notification, or one already closed
    const QUrl url(*it, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return;
    reveal(url, activationTokens_.value(id));
}

void NotificationManager::notificationClosed(uint id, uint) {
    fileURLs_.remove(id);
    activationTokens_.remove(id);
}

void NotificationManager::activationToken(uint id, const QString& token) {
    if (fileURLs_.contains(id))
        activationTokens_.insert(id, token);
}

void NotificationManager::reveal(const QUrl& file, const QString& startupId) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << startupId;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, file](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (!w->isError())
                    return;
                // No file manager on the bus: open the folder the file is in.
                if (openFolder)
                    openFolder(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
            });
}

} // namespace karvo
