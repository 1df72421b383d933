// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

namespace karvo {

// The session bus connection every part of Karvo uses. Qt's own (QDBusConnection::sessionBus)
// is made once and stays dead after the bus daemon restarts; this one hears the loss, connects
// again to the same address once a bus answers there, and says so, so that whatever was
// registered (the name, the objects, the tray item, the notification signals) is registered
// again.
class SessionBus final : public QObject {
    Q_OBJECT
public:
    // Tries again every `retryMs` while the bus is away.
    explicit SessionBus(int retryMs = 1000, QObject* parent = nullptr);
    ~SessionBus() override;

    // The current connection: not connected (with its error) while the bus is away.
    QDBusConnection connection() const { return bus_; }
    bool isConnected() const { return bus_.isConnected(); }
    // Connects at once when the bus is away and answers again (a request that cannot wait
    // for the next try); true when connected.
    bool ensureConnected();

signals:
    // A new connection after a loss: register again on connection().
    void reconnected();

private slots:
    void disconnected();

private:
    void watch();
    void setRetrying(bool on);

    QDBusConnection bus_;
    // Our own connection's name; empty while it is Qt's.
    QString name_;
    int connections_ = 0;
    QTimer retry_;
};

} // namespace karvo
