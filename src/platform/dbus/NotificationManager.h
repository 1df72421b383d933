// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutcomeServices.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QUrl>

#include <functional>

class QDBusServiceWatcher;

namespace karvo {

// "Screenshot Saved" notifications through the desktop's notification server, with a "Show"
// button; the button or a click on the notification reveals the file in the file manager.
// The ids are the server's: all are forgotten when another process takes over its name.
class NotificationManager final : public QObject, public SaveNotifier {
    Q_OBJECT
public:
    static constexpr const char* showActionIdentifier = "SHOW_IN_FINDER";

    explicit NotificationManager(QDBusConnection bus, QObject* parent = nullptr);
    ~NotificationManager() override;

    void notifySaved(const QString& fileName, const QUrl& fileUrl) override;
    // The session bus came back on a new connection.
    void setBus(QDBusConnection bus);

    // Opens the file's folder when no file manager takes ShowItems. QDesktopServices unless
    // set otherwise.
    std::function<void(const QUrl& folder)> openFolder;

    // The "fileURL" of a notification still open, empty for others.
    QString fileURL(uint id) const { return fileURLs_.value(id); }
    qsizetype openNotificationCount() const { return fileURLs_.size(); }

signals:
    void notificationPosted(uint id);

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);
    void activationToken(uint id, const QString& token);

private:
    void reveal(const QUrl& file, const QString& startupId);
    void listen(bool on);
    void forgetServer();

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QHash<uint, QString> fileURLs_;
    QHash<uint, QString> activationTokens_;
    // Counts the server's changes of owner.
    quint64 serverGeneration_ = 0;
};

} // namespace karvo
