// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Log.h"
#include "platform/dbus/NotificationManager.h"
#include "support/FakeNotificationServer.h"
#include "support/PrivateSessionBus.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Runs NotificationManager on private session buses, with fakes in the places of the notification
// server and the file manager. A saved file is posted, the server answers with an id, and the
// manager keeps the file's URL under that id; an action signal carrying the id then leads to a
// call to the file manager, or to the openFolder hook when there is none. Closing, a restarted
// server or a new bus makes the manager forget ids. Since all of this crosses a bus, the tests
// wait in the event loop for a result before they check it. The spaces in this name let them check
// the escaping of URLs.
const QString kName = QStringLiteral("Karvo 2024-05-01 at 09.05.07.png");

class NotificationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Where no private bus can be started the tests are skipped, not failed.
        if (!bus.isRunning())
            GTEST_SKIP() << bus.whyNot().toStdString();
        setLineSink([this](const QString& line) { lines.append(line); });
        // The server is on the bus before the manager is made, so the first post already finds it.
        ASSERT_TRUE(server.registerOn(bus.connect(QStringLiteral("server"))));
        manager = std::make_unique<NotificationManager>(bus.connect(QStringLiteral("karvo")));
        // Records the folder instead of opening it, so a test run starts no file browser.
        manager->openFolder = [this](const QUrl& folder) { openedFolders.append(folder); };
    }
    void TearDown() override { setLineSink({}); }

    QUrl fileUrl(const QString& name) const {
        return QUrl::fromLocalFile(QStringLiteral("/home/me/Pictures/") + name);
    }
    // Posts and waits until the server answered with the notification's id.
    uint post(const QString& name) {
        // The notification specification rules out 0 as an id, so it can stand for no answer yet.
        uint id = 0;
        // Connected before the call, so that the answer cannot be missed.
        auto c = QObject::connect(manager.get(), &NotificationManager::notificationPosted,
                                  [&](uint posted) { id = posted; });
        manager->notifySaved(name, fileUrl(name));
        EXPECT_TRUE(QTest::qWaitFor([&] { return id != 0; }, 5000));
        // The lambda refers to the local `id`, so it has to be disconnected before this method
        // returns; a second post would otherwise write to a dead variable.
        QObject::disconnect(c);
        return id;
    }
    // For checks that something did not happen: time for signals and calls to cross the bus.
    static void settle() { QTest::qWait(100); }

    // Members are destroyed from the last to the first, so the manager goes before the fakes and
    // the bus it talks to.
    PrivateSessionBus bus;
    FakeNotificationServer server;
    // Not on the bus until a test registers it; the test of the folder fallback depends on that.
    FakeFileManager fileManager;
    std::unique_ptr<NotificationManager> manager;
    QStringList lines;
    QList<QUrl> openedFolders;
};

TEST_F(NotificationManagerTest, PostsTitleBodyShowActionAndHints) {
    const uint id = post(kName);
    ASSERT_EQ(server.received.size(), 1u);
    const ReceivedNotification& n = server.received[0];
    EXPECT_EQ(n.appName, QStringLiteral("Karvo"));
    EXPECT_EQ(n.appIcon, QStringLiteral(KARVO_APP_ID)); // the themed icon, as the launcher's
    EXPECT_EQ(n.summary, QStringLiteral("Screenshot Saved"));
    EXPECT_EQ(n.body, kName);
    // A flat list of pairs, key then label. `default` is the key a server reports for a click on
    // the notification itself, so both ways lead to Show.
    EXPECT_EQ(n.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show"),
                                      QStringLiteral("SHOW_IN_FINDER"), QStringLiteral("Show")}));
    // Spaces are percent-escaped in every URL handed out.
    const QString url =
        QStringLiteral("file:///home/me/Pictures/Karvo%202024-05-01%20at%2009.05.07.png");
    EXPECT_EQ(n.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral(KARVO_APP_ID));
    EXPECT_EQ(n.hints.value(QStringLiteral("image-path")).toString(), url);
    EXPECT_EQ(n.hints.value(QStringLiteral("x-kde-urls")).toStringList(), QStringList{url});
    EXPECT_EQ(n.hints.value(QStringLiteral("sound-name")).toString(),
              QStringLiteral("screen-capture"));
    EXPECT_EQ(manager->fileURL(id), url);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(NotificationManagerTest, EachShowRevealsItsOwnFileInTheFileManager) {
    ASSERT_TRUE(fileManager.registerOn(bus.connect(QStringLiteral("files"))));
    const QString other = QStringLiteral("Karvo 2024-05-01 at 09.05.07 (2).png");
    const uint first = post(kName);
    const uint second = post(other);
    EXPECT_NE(first, second);

    // The later notification is clicked first: a manager that kept just the latest file, or went
    // through them in order, would fail one of the two checks.
    emit server.ActionInvoked(second, QStringLiteral("SHOW_IN_FINDER"));
    // Waiting here before the next click fixes the order of the recorded calls, so calls[0] and
    // calls[1] can be told apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.calls.size() == 1; }, 5000));
    EXPECT_EQ(fileManager.calls[0].uris, QStringList{fileUrl(other).toString(QUrl::FullyEncoded)});

    // A click on the notification itself, with the token the server handed out for it.
    emit server.ActivationToken(first, QStringLiteral("token-1"));
    // Sent after the token on the same connection, and D-Bus keeps the order of one sender's
    // messages, so the token is known when the action arrives. It must come out as the startup id
    // of the file manager call.
    emit server.ActionInvoked(first, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.calls.size() == 2; }, 5000));
    EXPECT_EQ(fileManager.calls[1].uris, QStringList{fileUrl(kName).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(fileManager.calls[1].startupId, QStringLiteral("token-1"));
    EXPECT_TRUE(openedFolders.isEmpty());
}

TEST_F(NotificationManagerTest, DismissedOrForeignNotificationsRevealNothing) {
    ASSERT_TRUE(fileManager.registerOn(bus.connect(QStringLiteral("files"))));
    const uint id = post(kName);
    emit server.ActionInvoked(id, QStringLiteral("other-action"));
    emit server.ActionInvoked(id + 100, QStringLiteral("SHOW_IN_FINDER")); // not ours
    // 2 is the specification's reason for a notification dismissed by the user.
    emit server.NotificationClosed(id, 2);
    // The two actions above were sent before the close on the same connection, so they have been
    // handled too once the count is 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->openNotificationCount() == 0; }, 5000));
    emit server.ActionInvoked(id, QStringLiteral("SHOW_IN_FINDER")); // closed: forgotten
    settle();
    EXPECT_TRUE(fileManager.calls.empty());
    EXPECT_TRUE(openedFolders.isEmpty());
}

TEST_F(NotificationManagerTest, OnlyTheNotificationServerIsListenedTo) {
    ASSERT_TRUE(fileManager.registerOn(bus.connect(QStringLiteral("files"))));
    const uint id = post(kName);
    FakeNotificationServer impostor;
    // The first server still holds the notification service's name; this one signals from another
    // connection on the same bus, with an id the manager does know.
    ASSERT_TRUE(impostor.registerOn(bus.connect(QStringLiteral("impostor")), false));
    emit impostor.ActionInvoked(id, QStringLiteral("SHOW_IN_FINDER"));
    emit impostor.NotificationClosed(id, 2);
    settle();
    EXPECT_TRUE(fileManager.calls.empty());
    // The forged close must be ignored as well: the id still names its file.
    EXPECT_EQ(manager->fileURL(id), fileUrl(kName).toString(QUrl::FullyEncoded));
}

TEST_F(NotificationManagerTest, ARestartedServersIdsNeverRevealAnOldFile) {
    ASSERT_TRUE(fileManager.registerOn(bus.connect(QStringLiteral("files"))));
    // Kept to compare with the new server's first id, which has the same number.
    const uint old = post(kName);
    // A name can be given up only by the connection that owns it, hence the `server` connection
    // from SetUp.
    bus.connect(QStringLiteral("server"))
        .unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    // The new server counts from 1 again, so its first id is the one we had.
    FakeNotificationServer restarted;
    ASSERT_TRUE(restarted.registerOn(bus.connect(QStringLiteral("restarted"))));
    // The ids go when the old server leaves the bus. Without this wait the click below could
    // arrive while the old file is still known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->openNotificationCount() == 0; }, 5000));
    emit restarted.ActionInvoked(old, QStringLiteral("SHOW_IN_FINDER"));
    settle();
    EXPECT_TRUE(fileManager.calls.empty());

    // Notifications posted to the new server reveal their files as before.
    const QString other = QStringLiteral("Karvo 2024-05-01 at 09.05.08.png");
    const uint id = post(other);
    // The same number now stands for another file, so the call checked below must carry the new
    // URL and not the old one.
    EXPECT_EQ(id, old);
    emit restarted.ActionInvoked(id, QStringLiteral("SHOW_IN_FINDER"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.calls.size() == 1; }, 5000));
    EXPECT_EQ(fileManager.calls[0].uris, QStringList{fileUrl(other).toString(QUrl::FullyEncoded)});
}

TEST_F(NotificationManagerTest, WithoutAFileManagerTheFolderOpens) {
    const uint id = post(kName);
    emit server.ActionInvoked(id, QStringLiteral("SHOW_IN_FINDER"));
    // The folder opens only after the attempt to reach a file manager has failed, which takes a
    // trip over the bus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openedFolders.isEmpty(); }, 5000));
    EXPECT_EQ(openedFolders, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/me/Pictures"))});
}

TEST_F(NotificationManagerTest, FailuresArePrintedAndNothingIsKept) {
    server.failWith = QStringLiteral("too many notifications");
    // Called directly, because post() would wait for an id that does not come.
    manager->notifySaved(kName, fileUrl(kName));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.isEmpty(); }, 5000));
    EXPECT_EQ(lines,
              QStringList{QStringLiteral("Failed to show notification: too many notifications")});
    EXPECT_EQ(manager->openNotificationCount(), 0);

    // No server on the bus at all.
    lines.clear();
    bus.connect(QStringLiteral("server"))
        .unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    manager->notifySaved(kName, fileUrl(kName));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.isEmpty(); }, 5000));
    // Just the beginning is compared, as the rest is the bus's own wording.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to show notification: ")));
}

// The session bus came back as a new daemon: notifications go to the server there, its
// signals are heard, and the old server's ids name nothing.
TEST_F(NotificationManagerTest, OnANewBusTheServerThereIsUsedAndHeard) {
    const uint old = post(kName);
    PrivateSessionBus next;
    ASSERT_TRUE(next.isRunning()) << next.whyNot().toStdString();
    FakeNotificationServer nextServer;
    ASSERT_TRUE(nextServer.registerOn(next.connect(QStringLiteral("next-server"))));
    FakeFileManager nextFiles;
    ASSERT_TRUE(nextFiles.registerOn(next.connect(QStringLiteral("next-files"))));
    manager->setBus(next.connect(QStringLiteral("next-karvo")));
    // Checked without a wait: setBus() itself drops the ids, before an event loop runs.
    EXPECT_EQ(manager->openNotificationCount(), 0);
    // An unknown id gives an empty string.
    EXPECT_EQ(manager->fileURL(old), QString());

    const QString other = QStringLiteral("Karvo 2024-05-01 at 09.05.08.png");
    uint id = 0;
    QObject::connect(manager.get(), &NotificationManager::notificationPosted,
                     [&](uint posted) { id = posted; });
    manager->notifySaved(other, fileUrl(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return id != 0; }, 5000)) << lines.join(u'\n').toStdString();
    ASSERT_EQ(nextServer.received.size(), 1u);
    // Still the one from the start of the test, so the second post did not go to the old bus.
    EXPECT_EQ(server.received.size(), 1u);
    emit nextServer.ActionInvoked(id, QStringLiteral("SHOW_IN_FINDER"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextFiles.calls.size() == 1; }, 5000));
    EXPECT_EQ(nextFiles.calls[0].uris, QStringList{fileUrl(other).toString(QUrl::FullyEncoded)});
    // The old bus's server is no longer listened to.
    emit server.ActionInvoked(id, QStringLiteral("SHOW_IN_FINDER"));
    settle();
    // The old server's click carried an id the manager knows, so the count stays at 1 because of
    // where the signal came from, not because of its number.
    EXPECT_EQ(nextFiles.calls.size(), 1u);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
}

// Needs no bus and so no fixture, and it runs even where the others are skipped.
TEST(NotificationManagerNoBusTest, NoSessionBusIsReportedNotFatal) {
    QStringList lines;
    setLineSink([&](const QString& line) { lines.append(line); });
    NotificationManager manager(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
    manager.notifySaved(kName, QUrl::fromLocalFile(QStringLiteral("/tmp/") + kName));
    // The sink refers to the local list, so it is taken away before that goes out of scope.
    setLineSink({});
    // No event loop has run since the call, so the failure has to be logged within notifySaved()
    // itself, and once.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to show notification: ")));
}

} // namespace
