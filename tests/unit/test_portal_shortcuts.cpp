// SPDX-License-Identifier: GPL-3.0-or-later
// The global-shortcuts portal client against a stand-in portal on a private bus: what it
// binds, which signals start a capture, and what a recorded combination changes.

#include "app/HotkeyManager.h"
#include "core/Log.h"
#include "platform/portal/PortalGlobalShortcuts.h"
#include "platform/portal/PortalTrigger.h"
#include "shortcuts/ShortcutNames.h"
#include "support/PrivateSessionBus.h"

#include <QDBusArgument>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace karvo {
namespace {

using test::PrivateSessionBus;

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

TEST(PortalTrigger, NamesModifiersAndKeysAsXkbDoes) {
    struct Row {
        Shortcut shortcut;
        const char* trigger;
    };
    // Command becomes CTRL and control becomes LOGO, always in the order CTRL, ALT, SHIFT, LOGO.
    // The key keeps its unshifted name: code 18 with shift gives SHIFT+1, not the character that
    // shift would type. Code 0 is a real key, a, so zero must not be read as no key.
    const Row rows[] = {
        {{0, carbon::command}, "CTRL+a"},
        {{18, carbon::command | carbon::shift}, "CTRL+SHIFT+1"},
        {{96, 0}, "F5"},
        {{7, carbon::option | carbon::control}, "ALT+LOGO+x"},
        {{49, carbon::command | carbon::option | carbon::shift | carbon::control},
         "CTRL+ALT+SHIFT+LOGO+space"},
        {{27, carbon::command}, "CTRL+minus"},
        {{116, carbon::shift}, "SHIFT+Page_Up"},
        {{83, carbon::command}, "CTRL+KP_1"},
        {{67, carbon::command}, "CTRL+KP_Multiply"},
        {{51, carbon::option}, "ALT+BackSpace"},
        {{123, carbon::command}, "CTRL+Left"},
        {{52, carbon::command}, ""}, // no key at that position
    };
    for (const Row& r : rows)
        EXPECT_EQ(portalTrigger(r.shortcut), QString::fromLatin1(r.trigger))
            << r.shortcut.carbonKeyCode << " " << r.shortcut.carbonModifiers;
}

// The portal as the desktop runs it, reduced to what Karvo uses: sessions, one binding per
// session, Close, and the signals the test sends through it.
class StandInPortal final : public QDBusVirtualObject {
public:
    // One BindShortcuts call: the session path, and each id with its properties in the order the
    // client sent them. The tests index by that order.
    struct Binding {
        QString session;
        QList<QPair<QString, QVariantMap>> shortcuts;
    };
    uint sessionAnswer = 0; // the Response to CreateSession
    QList<Binding> bindings;
    QStringList closed;
    // The caller's unique bus name, taken from its latest call on the shortcuts interface and
    // empty before that. Both signals and object paths depend on it.
    QString client;

    explicit StandInPortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    // Records the call, replies with a request path and sends the result later as a Response
    // signal. Returning false leaves QtDBus to answer with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        // Matched before the interface test, so Close is accepted on any interface. Its message
        // path is the session being closed.
        if (message.member() == QLatin1String("Close")) {
            closed << message.path();
            bus_.send(message.createReply());
            return true;
        }
        if (message.interface() != shortcutsInterface)
            return false;
        client = message.service();
        const QList<QVariant> args = message.arguments();
        // Both methods carry their options map as the last argument, and the tokens for the paths
        // come from it.
        const QVariantMap options = qdbus_cast<QVariantMap>(args.last());
        QVariantMap results;
        uint answer = 0;
        if (message.member() == QLatin1String("CreateSession")) {
            answer = sessionAnswer;
            // The handle is filled in even when the answer is a refusal, so the client has to go
            // by the answer and not by the presence of a handle.
            results.insert(
                QStringLiteral("session_handle"),
                objectPath(QStringLiteral("session"),
                           options.value(QStringLiteral("session_handle_token")).toString()));
        } else if (message.member() == QLatin1String("BindShortcuts")) {
            Binding b{args.value(0).value<QDBusObjectPath>().path(), {}};
            const QDBusArgument list = args.value(1).value<QDBusArgument>();
            // The list is an array of structures, each an id and a property map. Every begin needs
            // its matching end, or the next read starts at the wrong level.
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap properties;
                list.beginStructure();
                list >> id >> properties;
                list.endStructure();
                b.shortcuts.append({id, properties});
            }
            list.endArray();
            bindings << b;
        } else {
            return false;
        }
        const QString request = objectPath(
            QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // After the reply, as the desktop's portal answers.
        QTimer::singleShot(0, [bus = bus_, caller = client, request, answer, results]() mutable {
            // The lambda works on copies, not on members: a later call may have changed the
            // client's name by the time this runs.
            QDBusMessage response = QDBusMessage::createTargetedSignal(
                caller, request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            response << answer << results;
            bus.send(response);
        });
        return true;
    }

    // A shortcut's signal to the client, sent through `via` (the portal's own connection, or
    // another program's).
    void signal(const QDBusConnection& via, const char* member, const QString& session,
                const char* id) const {
        // Addressed to the client whichever connection sends it, so a signal from another program
        // differs from the portal's only in its sender.
        QDBusMessage s = QDBusMessage::createTargetedSignal(client, portalPath, shortcutsInterface,
                                                            QLatin1String(member));
        s << QVariant::fromValue(QDBusObjectPath(session)) << QString::fromLatin1(id)
          << qulonglong{1000} << QVariantMap();
        QDBusConnection(via).send(s);
    }

private:
    // Caller :1.42 with kind request and token t gives
    // /org/freedesktop/portal/desktop/request/1_42/t. The colon and the dots are not allowed in an
    // object path.
    QString objectPath(const QString& kind, const QString& token) const {
        QString caller = client.mid(1);
        caller.replace(QLatin1Char('.'), QLatin1Char('_'));
        return portalPath + QLatin1Char('/') + kind + QLatin1Char('/') + caller + QLatin1Char('/') +
               token;
    }

    QDBusConnection bus_;
};

QStringList allNames() {
    QStringList names;
    for (const ShortcutName& n : shortcutNames)
        names << QLatin1String(n.name);
    return names;
}

class PortalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isRunning())
            GTEST_SKIP() << bus.whyNot().toStdString();
        // The sink captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        setLineSink([this](const QString& line) { lines << line; });
        // Clears every name, so that a test sees only the combinations it records itself.
        for (const QString& name : allNames())
            store.setShortcut(name, std::nullopt);
    }
    void TearDown() override { setLineSink({}); }

    void startPortal() {
        portalBus = bus.connect(QStringLiteral("portal"));
        portal = std::make_unique<StandInPortal>(portalBus);
        // SubPath also routes calls on the session paths below this one, which Close needs. The
        // object is registered before the service name, so whoever sees the name finds the object
        // there.
        ASSERT_TRUE(
            portalBus.registerVirtualObject(portalPath, portal.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    // The client, wired as the program wires it: each name starts its capture.
    void startClient() {
        client =
            std::make_unique<PortalGlobalShortcuts>(store, bus.connect(QStringLiteral("karvo")));
        setupHotkeys(*client, [this](CaptureMode mode) { started << mode; });
    }
    bool waitForBindings(qsizetype count) {
        return QTest::qWaitFor(
            [&] { return portal->bindings.size() >= count && !client->boundSession().isEmpty(); },
            30000);
    }
    // Everything `via` sent before has reached the client and been handled: a call from the
    // same connection is answered only after them.
    void settle(const QDBusConnection& via) {
        QDBusMessage ping = QDBusMessage::createMethodCall(
            portal->client, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
            QStringLiteral("Ping"));
        // The blocking call runs no event loop here, so signals that have already arrived may
        // still be queued for the client. The passes below deliver them, the second taking up what
        // the first has posted.
        ASSERT_EQ(QDBusConnection(via).call(ping, QDBus::Block, 30000).type(),
                  QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    PrivateSessionBus bus;
    ShortcutStore store{allNames()};
    // Not connected until startPortal assigns it; the type has no default constructor.
    QDBusConnection portalBus{QString()};
    std::unique_ptr<StandInPortal> portal;
    std::unique_ptr<PortalGlobalShortcuts> client;
    QList<CaptureMode> started;
    QStringList lines;
};

TEST_F(PortalShortcutsTest, BindsTheThreeNamesWithTheRecordedCombinationsAsTriggers) {
    ASSERT_NO_FATAL_FAILURE(startPortal());
    // Recorded before the client starts, so it must already be in the first binding. Code 19 is
    // the 2 key.
    store.setShortcut(QStringLiteral("captureImage"),
                      Shortcut{19, carbon::command | carbon::shift});
    startClient();
    ASSERT_TRUE(waitForBindings(1));
    // One binding for all three, made at once, in the session the portal gave.
    const StandInPortal::Binding& b = portal->bindings.front();
    EXPECT_EQ(b.session, client->boundSession());
    ASSERT_EQ(b.shortcuts.size(), 3);
    const char* ids[] = {"captureScreenshot", "captureImage", "captureText"};
    const char* descriptions[] = {"Start Capture", "Capture Image", "Capture Text"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.shortcuts[i].first, QLatin1String(ids[i]));
        EXPECT_EQ(b.shortcuts[i].second.value(QStringLiteral("description")).toString(),
                  QLatin1String(descriptions[i]));
    }
    EXPECT_EQ(b.shortcuts[1].second.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("CTRL+SHIFT+2"));
    // Unrecorded names ask for no trigger.
    EXPECT_FALSE(b.shortcuts[0].second.contains(QStringLiteral("preferred_trigger")));
    EXPECT_FALSE(b.shortcuts[2].second.contains(QStringLiteral("preferred_trigger")));
    EXPECT_TRUE(client->isAvailable());
    // Gives a second, late binding the chance to show before the count is checked again.
    settle(portalBus);
    EXPECT_EQ(portal->bindings.size(), 1);
}

TEST_F(PortalShortcutsTest, OnlyThePortalsReleaseForOurSessionStartsACapture) {
    ASSERT_NO_FATAL_FAILURE(startPortal());
    startClient();
    ASSERT_TRUE(waitForBindings(1));
    const QString session = client->boundSession();
    QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));

    // Not a release, from another program, for another session, an unknown name: nothing.
    portal->signal(portalBus, "Activated", session, "captureImage");
    portal->signal(impostor, "Deactivated", session, "captureImage");
    portal->signal(portalBus, "Deactivated", session + QStringLiteral("x"), "captureImage");
    portal->signal(portalBus, "Deactivated", session, "captureVideo");
    // The bus keeps order per sender only, so each connection that sent something needs its own
    // settle before the empty list proves anything.
    settle(portalBus);
    settle(impostor);
    EXPECT_TRUE(started.isEmpty());

    // The release from the portal, once per name.
    portal->signal(portalBus, "Deactivated", session, "captureText");
    portal->signal(portalBus, "Deactivated", session, "captureScreenshot");
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 2; }, 30000));
    // Two captures have started; a further one caused by the same signals would show after this.
    settle(portalBus);
    // In the order of the signals: captureText starts copyText, captureScreenshot starts normal.
    EXPECT_EQ(started, (QList<CaptureMode>{CaptureMode::copyText, CaptureMode::normal}));
}

TEST_F(PortalShortcutsTest, ARecordedCombinationBindsANewSessionAndTheOldOneIsDone) {
    ASSERT_NO_FATAL_FAILURE(startPortal());
    startClient();
    ASSERT_TRUE(waitForBindings(1));
    const QString first = client->boundSession();

    client->setShortcut(QStringLiteral("captureText"), Shortcut{17, carbon::option});
    // The second binding alone is not enough, as the client may still hold the old session, or
    // none, until the answer arrives.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return portal->bindings.size() == 2 && client->boundSession() != first &&
                   !client->boundSession().isEmpty();
        },
        30000));
    EXPECT_EQ(portal->closed, QStringList{first});
    const StandInPortal::Binding& again = portal->bindings.back();
    ASSERT_EQ(again.shortcuts.size(), 3);
    EXPECT_EQ(again.shortcuts[2].second.value(QStringLiteral("preferred_trigger")).toString(),
              QStringLiteral("ALT+t"));

    // A release that still names the closed session must start nothing, while the same name in the
    // new session does.
    portal->signal(portalBus, "Deactivated", first, "captureText");
    settle(portalBus);
    EXPECT_TRUE(started.isEmpty());
    portal->signal(portalBus, "Deactivated", client->boundSession(), "captureText");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 30000));
    EXPECT_EQ(started, QList<CaptureMode>{CaptureMode::copyText});
}

TEST_F(PortalShortcutsTest, WithoutThePortalOrWithItsRefusalShortcutsAreUnavailable) {
    // The round without a portal comes first, because the portal stays registered on the bus once
    // started.
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "refusing portal" : "no portal");
        lines.clear();
        if (refusing) {
            ASSERT_NO_FATAL_FAILURE(startPortal());
            portal->sessionAnswer = 2;
        }
        startClient();
        // Attached before the event loop runs again, so a change that arrives through the loop is
        // counted.
        QSignalSpy changed(client.get(), &GlobalShortcuts::availabilityChanged);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client->isAvailable(); }, 30000));
        EXPECT_EQ(changed.size(), 1);
        EXPECT_TRUE(client->boundSession().isEmpty());
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(
            QStringLiteral("Global shortcuts: the desktop offers no shortcut portal")))
            << lines[0].toStdString();
        // Recording a combination asks nothing more of a desktop without them.
        client->setShortcut(QStringLiteral("captureImage"), Shortcut{0, carbon::command});
        // Runs pending events, so that a new attempt to bind would get its chance to show.
        QTest::qWait(0);
        EXPECT_FALSE(client->isAvailable());
        if (refusing) {
            EXPECT_TRUE(portal->bindings.isEmpty());
        }
        // Destroyed here because startClient builds the new client before its assignment would
        // release the old one, and two would then exist at once.
        client.reset();
    }
}

} // namespace
} // namespace karvo
