// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/GlobalShortcuts.h"
#include "shortcuts/ShortcutStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>

#include <optional>

namespace karvo {

// Global shortcuts through the desktop's org.freedesktop.portal.GlobalShortcuts: one session
// binds every name with its recorded combination as the preferred trigger, and an action runs
// when the portal reports its shortcut released (Deactivated). A portal binds a session only
// once, so a newly recorded combination closes the session and binds a new one. Signals count
// only from the portal that answered us and for our session. Where the desktop has no such
// portal, isAvailable() turns false.
class PortalGlobalShortcuts final : public GlobalShortcuts {
    Q_OBJECT
public:
    PortalGlobalShortcuts(ShortcutStore& store, QDBusConnection bus, QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    void onKeyUp(const QString& name, Action action) override;
    std::optional<Shortcut> shortcut(const QString& name) const override;
    void setShortcut(const QString& name, std::optional<Shortcut> shortcut) override;
    // The portal, not Karvo, settles clashes with other programs' shortcuts.
    bool isTaken(const QString&) const override { return false; }
    bool isAvailable() const override { return step_ != Step::missing; }

    // The session the shortcuts are bound in; empty until the portal has bound them.
    QString boundSession() const { return step_ == Step::bound ? session_ : QString(); }

Q_SIGNALS:
    // Each time the portal confirms a binding (tests and the trace wait for it).
    void bound();

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);
    void onDeactivated(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);

private:
    enum class Step { idle, creating, binding, bound, missing };

    void scheduleBinding();
    void createSession();
    void bindShortcuts();
    void closeSession();
    // Sends a portal call whose answer comes as a Response on its request object.
    void request(const QString& method, const QList<QVariant>& arguments, QVariantMap options);
    void handleResponse(uint response, const QVariantMap& results);
    void stopListening(const QString& requestPath);
    void becomeMissing(const QString& why);
    void listenToSession(bool on);

    ShortcutStore& store_;
    QDBusConnection bus_;
    QHash<QString, Action> actions_;
    Step step_ = Step::idle;
    bool scheduled_ = false;
    bool rebindWanted_ = false;
    QString portalOwner_;    // the unique name that answered our first call
    QString pendingRequest_; // the request object whose Response we wait for
    bool awaitingReply_ = false;
    QDBusMessage earlyResponse_; // a Response that came before its call's reply
    QString session_;
    QString sessionToken_;
};

} // namespace karvo
