// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/PortalGlobalShortcuts.h"

#include "core/Log.h"
#include "platform/portal/PortalTrigger.h"
#include "shortcuts/ShortcutNames.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QUuid>

namespace karvo {
namespace {

// Turns actions registered by name into shortcuts bound in one portal session over D-Bus, and runs
// an action when the portal signals the release of its shortcut. onKeyUp and store changes set
// rebindWanted_ and queue a binding; createSession, then bindShortcuts, send their calls through
// request, and step_ tells handleResponse which of the two was answered. Each of these calls has
// two answers, the method reply and a Response signal, in either order, so pendingRequest_,
// awaitingReply_ and earlyResponse_ track what is still open. Progress depends on a running event
// loop.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One element of BindShortcuts' a(sa{sv}): the shortcut's id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Both operators must keep the same field order, id then properties, since D-Bus fixes the
// structure as (sa{sv}). Registering the type needs the pair, even where only one direction is
// used.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

QString newToken() {
    // Id128 gives 32 hex digits without braces or dashes, and 16 of them are kept. The token
    // becomes an element of an object path, where only letters, digits and underscores are
    // allowed.
    return QStringLiteral("karvo_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// The portal names request and session objects after the caller: ":1.42" becomes "1_42".
QString callerPart(const QDBusConnection& bus) {
    QString part = bus.baseService().mid(1);
    part.replace(QLatin1Char('.'), QLatin1Char('_'));
    return part;
}

} // namespace
} // namespace karvo

// The macro specialises a Qt template and has to stand outside any namespace, which is why karvo
// is closed before it and opened again after it.
Q_DECLARE_METATYPE(karvo::PortalShortcut)

namespace karvo {

PortalGlobalShortcuts::PortalGlobalShortcuts(ShortcutStore& store, QDBusConnection bus,
                                             QObject* parent)
    : GlobalShortcuts(parent), store_(store), bus_(std::move(bus)) {
    // The element and its list are registered separately: bindShortcuts sends the list inside a
    // QVariant, and QtDBus can marshal only types it has been told of.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    connect(&store_, &ShortcutStore::changed, this, [this](const QString& name) {
        Q_EMIT shortcutChanged(name);
        // A change to a name without an action is only announced; it is not part of the binding,
        // so the session can stay.
        if (actions_.contains(name)) {
            rebindWanted_ = true;
            scheduleBinding();
        }
    });
    // From any sender: onDeactivated itself checks that it is the portal that answered us.
    if (bus_.isConnected())
        bus_.connect(QString(), portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                     SLOT(onDeactivated(QDBusMessage)));
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    // The bus connection is shared and can outlive this object, so an open session has to be
    // closed explicitly.
    closeSession();
}

void PortalGlobalShortcuts::onKeyUp(const QString& name, Action action) {
    // A second registration under the same name replaces the first. Only names listed in
    // shortcutNames are offered to the portal, as bindShortcuts walks that list and not this hash.
    actions_[name] = std::move(action);
    rebindWanted_ = true;
    scheduleBinding();
}

std::optional<Shortcut> PortalGlobalShortcuts::shortcut(const QString& name) const {
    return store_.shortcut(name);
}

void PortalGlobalShortcuts::setShortcut(const QString& name, std::optional<Shortcut> shortcut) {
    store_.setShortcut(name, shortcut); // announces the change, which binds anew
}

void PortalGlobalShortcuts::scheduleBinding() {
    // The three registrations at start-up, or a burst of changes, make one binding.
    if (scheduled_ || step_ == Step::missing)
        return;
    scheduled_ = true;
    // The zero timer fires once control is back in the event loop; with this as its context it is
    // dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        // A call on its way finishes first; its answer looks at rebindWanted_ again.
        if (!rebindWanted_ || step_ == Step::creating || step_ == Step::binding ||
            step_ == Step::missing)
            return;
        // Cleared before the calls go out, so that a change made while they run sets it again and
        // handleResponse can see it.
        rebindWanted_ = false;
        closeSession();
        createSession();
    });
}

void PortalGlobalShortcuts::createSession() {
    if (!bus_.isConnected()) {
        becomeMissing(QStringLiteral("there is no session bus"));
        return;
    }
    step_ = Step::creating;
    // Kept after the call because handleResponse builds the session's path from it when the
    // results carry no session_handle.
    sessionToken_ = newToken();
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), sessionToken_);
    request(QStringLiteral("CreateSession"), {}, options);
}

void PortalGlobalShortcuts::bindShortcuts() {
    step_ = Step::binding;
    QList<PortalShortcut> list;
    for (const ShortcutName& n : shortcutNames) {
        const QString name = QLatin1String(n.name);
        if (!actions_.contains(name))
            continue;
        QVariantMap properties;
        properties.insert(QStringLiteral("description"), shortcutTitle(n));
        // Unrecorded, the name is still offered: the desktop's settings may give it a key.
        if (const std::optional<Shortcut> s = store_.shortcut(name))
            if (const QString trigger = portalTrigger(*s); !trigger.isEmpty())
                properties.insert(QStringLiteral("preferred_trigger"), trigger);
        list.append({name, properties});
    }
    // The options map is not in this list: request adds it as the last argument, after putting its
    // own handle_token in.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(list), QString()},
            {});
}

void PortalGlobalShortcuts::request(const QString& method, const QList<QVariant>& arguments,
                                    QVariantMap options) {
    // The request object's path follows from our name and the token: listen there before
    // asking, so that a quick answer is not missed.
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // For the bus name ":1.42" and the token "karvo_ab12" this gives
    // "/org/freedesktop/portal/desktop/request/1_42/karvo_ab12".
    const QString path =
        portalPath + QStringLiteral("/request/") + callerPart(bus_) + QLatin1Char('/') + token;
    // One request is open at a time, and its path identifies both of its answers. Emptying or
    // replacing pendingRequest_ is how a request is given up: a late reply or Response then no
    // longer matches.
    pendingRequest_ = path;
    awaitingReply_ = true;
    earlyResponse_ = {};
    bus_.connect(QString(), path, requestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap, QDBusMessage)));

    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    QList<QVariant> all = arguments;
    all.append(options);
    call.setArguments(all);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path, method] {
        watcher->deleteLater();
        if (path != pendingRequest_)
            return; // given up meanwhile
        awaitingReply_ = false;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            stopListening(path);
            pendingRequest_.clear();
            const QString why = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
            // An error while creating means there is no usable portal and ends in missing. An
            // error while binding only returns to idle, so a later change can try again with a new
            // session.
            if (step_ == Step::creating) {
                becomeMissing(why);
            } else {
                printLine(QStringLiteral("Global shortcuts: the portal did not bind them (") + why +
                          QLatin1Char(')'));
                closeSession();
            }
            return;
        }
        // Signals count only from the one that answered.
        portalOwner_ = reply.service();
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != path) {
            // Older portals chose the path themselves.
            stopListening(path);
            pendingRequest_ = handle;
            bus_.connect(QString(), handle, requestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        }
        // The Response overtook the reply. With awaitingReply_ now false and portalOwner_ known,
        // it goes through onResponse again and this time meets the sender check. Its map is still
        // in wire form, hence the qdbus_cast.
        if (earlyResponse_.type() == QDBusMessage::SignalMessage) {
            const QDBusMessage early = earlyResponse_;
            earlyResponse_ = {};
            const QList<QVariant> args = early.arguments();
            onResponse(args.value(0).toUInt(), qdbus_cast<QVariantMap>(args.value(1)), early);
        }
    });
}

void PortalGlobalShortcuts::onResponse(uint response, const QVariantMap& results,
                                       const QDBusMessage& message) {
    if (message.path() != pendingRequest_)
        return;
    if (awaitingReply_) {
        // Before the call's reply we cannot tell the portal from an impostor: keep it.
        earlyResponse_ = message;
        return;
    }
    // The signal was connected for any sender, so the sender's unique name has to match the one
    // that replied to the call.
    if (message.service() != portalOwner_)
        return;
    stopListening(pendingRequest_);
    // Must be cleared before handleResponse, which may start the next request through
    // bindShortcuts; clearing afterwards would wipe the new request's path and its answers would
    // be ignored.
    pendingRequest_.clear();
    handleResponse(response, results);
}

void PortalGlobalShortcuts::handleResponse(uint response, const QVariantMap& results) {
    if (step_ == Step::creating) {
        if (response != 0) {
            becomeMissing(QStringLiteral("the desktop refused a shortcut session"));
            return;
        }
        // A string, as the portal has always sent it, or an object path.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        session_ = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                       ? handle.value<QDBusObjectPath>().path()
                       : handle.toString();
        // Without a handle in the results the path is derived as for requests, for example
        // "/org/freedesktop/portal/desktop/session/1_42/" followed by the session token.
        if (session_.isEmpty())
            session_ = portalPath + QStringLiteral("/session/") + callerPart(bus_) +
                       QLatin1Char('/') + sessionToken_;
        listenToSession(true);
        bindShortcuts();
        return;
    }
    if (step_ != Step::binding)
        return;
    if (response != 0) {
        printLine(QStringLiteral("Global shortcuts: the desktop did not bind Karvo's shortcuts"));
        closeSession();
    } else {
        step_ = Step::bound;
        QStringList triggers;
        const auto bound =
            qdbus_cast<QList<PortalShortcut>>(results.value(QStringLiteral("shortcuts")));
        for (const PortalShortcut& s : bound)
            triggers << s.id + QLatin1Char('=') +
                            s.properties.value(QStringLiteral("trigger_description")).toString();
        printLine(QStringLiteral("Global shortcuts: bound through the desktop's portal (") +
                  triggers.join(QStringLiteral(", ")) + QLatin1Char(')'));
        // The local list named bound hides the signal of the same name, so this-> is needed.
        Q_EMIT this->bound();
    }
    // Picks up a change made during the two calls. Its timer found step_ at creating or binding
    // and returned with rebindWanted_ still true, so without this the change would wait for the
    // next one.
    if (rebindWanted_)
        scheduleBinding();
}

void PortalGlobalShortcuts::onDeactivated(const QDBusMessage& message) {
    // (session handle, shortcut id, timestamp, options)
    const QList<QVariant> args = message.arguments();
    // The signature is compared before the arguments are used, so that the handle and the id are
    // known to have the expected types. A signal for a session already replaced fails the last
    // test.
    if (step_ != Step::bound || message.service() != portalOwner_ ||
        message.signature() != QLatin1String("osta{sv}") ||
        args.value(0).value<QDBusObjectPath>().path() != session_)
        return;
    const QString id = args.value(1).toString();
    const auto it = actions_.constFind(id);
    if (it == actions_.constEnd() || !*it)
        return;
    const Action action = *it; // a copy: the action may record shortcuts
    action();
}

void PortalGlobalShortcuts::onSessionClosed(const QDBusMessage& message) {
    if (message.service() != portalOwner_ || message.path() != session_)
        return;
    listenToSession(false);
    session_.clear();
    // Back to idle, not missing: the next onKeyUp or store change opens a new session, but closing
    // alone does not ask for one.
    step_ = Step::idle;
    printLine(QStringLiteral("Global shortcuts: the desktop closed Karvo's shortcut session"));
}

void PortalGlobalShortcuts::closeSession() {
    if (!pendingRequest_.isEmpty()) {
        stopListening(pendingRequest_);
        pendingRequest_.clear();
    }
    if (!session_.isEmpty()) {
        listenToSession(false);
        QDBusMessage close = QDBusMessage::createMethodCall(
            portalService, session_, sessionInterface, QStringLiteral("Close"));
        // Sent without waiting for an answer. The call and the disconnect above both need the
        // path, so session_ is cleared last.
        bus_.send(close);
        session_.clear();
    }
    if (step_ != Step::missing)
        step_ = Step::idle;
}

void PortalGlobalShortcuts::becomeMissing(const QString& why) {
    // Runs first because it sets step_ to idle. Once missing is set, scheduleBinding returns at
    // once and closeSession leaves the step alone, so the state is final for this object.
    closeSession();
    step_ = Step::missing;
    printLine(QStringLiteral("Global shortcuts: the desktop offers no shortcut portal (") + why +
              QStringLiteral("); bind \"karvo capture\" and its modes in its keyboard settings"));
    Q_EMIT availabilityChanged();
}

void PortalGlobalShortcuts::stopListening(const QString& path) {
    // A disconnect has to repeat the arguments of its connect exactly, the empty sender included,
    // or the subscription stays.
    bus_.disconnect(QString(), path, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
}

void PortalGlobalShortcuts::listenToSession(bool on) {
    // The path comes from session_, so it must be set before listening starts and still hold the
    // same value when listening stops.
    if (on)
        bus_.connect(QString(), session_, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QDBusMessage)));
    else
        bus_.disconnect(QString(), session_, sessionInterface, QStringLiteral("Closed"), this,
                        SLOT(onSessionClosed(QDBusMessage)));
}

} // namespace karvo
