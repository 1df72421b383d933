// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopActivation.h"
#include "support/PrivateSessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace karvo;
using karvo::test::PrivateSessionBus;

namespace {

// The instance on one connection of a private bus, a launcher on another.
class DesktopActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own for a bus that could not start.
        if (!bus.isRunning())
            GTEST_SKIP() << bus.whyNot().toStdString();
        QDBusConnection instance = bus.connect(QStringLiteral("instance"));
        ASSERT_TRUE(activation.registerOn(instance));
        // The unique name the bus gave this connection. Calls are addressed to it, so the tests do
        // not depend on a well-known name being owned.
        service = instance.baseService();
        launcher = bus.connect(QStringLiteral("launcher"));
    }

    // Calls a method of org.freedesktop.Application and waits for the answer.
    QDBusMessage call(const QString& method, const QVariantList& args) {
        QDBusMessage m =
            QDBusMessage::createMethodCall(service, DesktopActivation::objectPath(),
                                           QStringLiteral("org.freedesktop.Application"), method);
        m.setArguments(args);
        // The instance answers on this same thread, so a blocking call would hold up the very
        // event loop that has to serve it. The call is sent without waiting, and qWaitFor runs the
        // loop for up to 5 seconds until the reply is in.
        QDBusPendingCall pending = launcher.asyncCall(m);
        // An ASSERT cannot be used here because it returns nothing, and this function has to
        // return a message.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
        return pending.reply();
    }

    PrivateSessionBus bus;
    std::vector<Command> ran;
    // Records each command instead of carrying it out. It is declared after ran, which the
    // callback writes to, so ran is built first and destroyed last.
    DesktopActivation activation{[this](const Command& c) { ran.push_back(c); }};
    QString service;
    // QDBusConnection has no default constructor, so this starts as an unconnected one and SetUp
    // puts the real connection in its place.
    QDBusConnection launcher{QString()};
};

TEST_F(DesktopActivationTest, EachDesktopActionStartsItsCapture) {
    struct Row {
        const char* action;
        CaptureMode mode;
    };
    const Row rows[] = {{"capture", CaptureMode::normal},
                        {"capture-image", CaptureMode::copyImage},
                        {"capture-text", CaptureMode::copyText}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        // Commands from the previous row would otherwise break the count of one below.
        ran.clear();
        const QDBusMessage reply = call(
            QStringLiteral("ActivateAction"),
            {QString::fromLatin1(row.action), QVariant::fromValue(QVariantList{}), QVariantMap{}});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].kind, Command::Kind::capture);
        EXPECT_EQ(ran[0].mode, row.mode);
    }
}

TEST_F(DesktopActivationTest, ActivateReopensAndUnknownActionsAreRefused) {
    QVariantMap platformData{{QStringLiteral("desktop-startup-id"), QStringLiteral("id-1")}};
    EXPECT_EQ(call(QStringLiteral("Activate"), {platformData}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].kind, Command::Kind::reopen);

    // A refused action must come back as a D-Bus error, so that the caller learns of it, and must
    // not reach the callback.
    const QDBusMessage unknown =
        call(QStringLiteral("ActivateAction"),
             {QStringLiteral("format-disk"), QVariant::fromValue(QVariantList{}), QVariantMap{}});
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(unknown.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));

    const QDBusMessage open = call(
        QStringLiteral("Open"), {QStringList{QStringLiteral("file:///tmp/a.png")}, QVariantMap{}});
    EXPECT_EQ(open.type(), QDBusMessage::ErrorMessage);
    // Still the one command from Activate: neither refused call added another.
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(DesktopActivationTest, ScriptsOpenThePreferencesAndQuit) {
    // Both calls run before the checks, so the order of the recorded commands is tested as well.
    for (const char* action : {"preferences", "quit"})
        EXPECT_EQ(
            call(QStringLiteral("ActivateAction"),
                 {QString::fromLatin1(action), QVariant::fromValue(QVariantList{}), QVariantMap{}})
                .type(),
            QDBusMessage::ReplyMessage);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].kind, Command::Kind::reopen);
    // Opening the preferences is an explicit request, so it must not look like a login start.
    EXPECT_FALSE(ran[0].autostart);
    EXPECT_EQ(ran[1].kind, Command::Kind::quit);
}

TEST(DesktopActivation, ObjectPathFollowsTheApplicationId) {
    // The dots of app.karvo.Karvo become slashes, with one more in front.
    EXPECT_EQ(DesktopActivation::objectPath(), QStringLiteral("/app/karvo/Karvo"));
}

} // namespace
