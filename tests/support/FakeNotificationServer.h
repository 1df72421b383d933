// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace karvo::test {

struct ReceivedNotification {
    uint id = 0;
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

// A desktop notification server that records what it is sent; the test plays the user by
// emitting its signals.
class FakeNotificationServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Registers on `bus`, and takes the name org.freedesktop.Notifications unless told not
    // to (an impostor that only sends the server's signals); false when that failed.
    bool registerOn(QDBusConnection bus, bool ownName = true);

    std::vector<ReceivedNotification> received;
    QString failWith; // answer Notify with this error message when set
    std::function<void(const ReceivedNotification&)> onNotify;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
    void ActivationToken(uint id, const QString& token);

private:
    uint nextId_ = 1;
};

// The file manager's ShowItems, recorded.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    bool registerOn(QDBusConnection bus);
    struct Call {
        QStringList uris;
        QString startupId;
    };
    std::vector<Call> calls;
    std::function<void(const Call&)> onShowItems;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);
};

} // namespace karvo::test
