// SPDX-License-Identifier: GPL-3.0-or-later
// The instance's private folder, its lock and its request socket, on real files and sockets
// in a temporary folder. Between users and processes: tests/e2e/test_instance.cpp.

#include "app/InstanceFolder.h"
#include "app/SingleInstance.h"
#include "core/Log.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace karvo;

namespace {

// The fallback folder's name ends in this number, so the expected paths below are built from the
// effective user id rather than from a fixed one.
const std::string uid = std::to_string(geteuid());

// mkdir's mode is cut by the umask, so the chmod is what gives the exact bits, such as the sticky
// bit and open write access of 01777. A path that already exists just gets the new mode. Returning
// the path lets a call stand inside another expression.
std::string makeDir(const std::string& path, mode_t mode) {
    mkdir(path.c_str(), 0700);
    chmod(path.c_str(), mode);
    return path;
}

// lstat looks at the entry itself, so a link is not mistaken for its target. The mask keeps the
// permission, sticky and set-id bits and drops the file type. A missing path gives 0, which fails
// any comparison with 0700 or 0600.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Because of lstat a dangling link counts as existing here, while the missing target it names does
// not.
bool fileExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TEST(InstanceFolder, UsesThePrivateRuntimeFolderOrSaysWhyNotAndFallsBack) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    // Long enough that the socket name no longer fits a socket address.
    std::string longRuntime = makeDir(root + "/long", 0700);
    // Each round adds 14 characters and creates that level, since mkdir makes only one at a time.
    // The result is a real folder with mode 0700, so its length is the only ground for refusing
    // it. At 100 characters, a name like "/karvo.socket" (13 more) already exceeds the 108 bytes
    // Linux has for a socket path.
    while (longRuntime.size() < 100) {
        longRuntime += "/nested-folder";
        longRuntime = makeDir(longRuntime, 0700);
    }

    struct Row {
        const char* name;
        std::function<std::string(const std::string& dir)> setUp; // returns XDG_RUNTIME_DIR
        const char* why;                                          // in the notice; "" for none
        bool runtimeUsed;
    };
    const std::vector<Row> rows = {
        {"private", [](const std::string& d) { return makeDir(d + "/run", 0700); }, "", true},
        {"unset", [](const std::string&) { return std::string(); }, "", false},
        {"missing", [](const std::string& d) { return d + "/gone"; }, "does not exist", false},
        {"shared like /tmp", [](const std::string& d) { return makeDir(d + "/shared", 01777); },
         "is open to other users (mode 1777)", false},
        {"group-readable", [](const std::string& d) { return makeDir(d + "/group", 0750); },
         "is open to other users (mode 0750)", false},
        {"a link to a private folder",
         [](const std::string& d) {
             // The target is private with mode 0700, so only the link itself can be the reason for
             // the refusal.
             symlink(makeDir(d + "/real", 0700).c_str(), (d + "/link").c_str());
             return d + "/link";
         },
         "is a symbolic link", false},
        {"a file",
         [](const std::string& d) {
             // Mode 0600 keeps the file closed to others, so the notice has to be about its type
             // and not its permissions.
             close(open((d + "/file").c_str(), O_CREAT | O_WRONLY, 0600));
             return d + "/file";
         },
         "is not a folder", false},
        {"relative", [](const std::string&) { return std::string("run"); },
         "is not an absolute path", false},
        {"too long for a socket", [&](const std::string&) { return longRuntime; },
         "is too long for a socket address", false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row gets its own folder (case0, case1 and so on), so a fallback created for one
        // row is not found by the next.
        const std::string dir = makeDir(root + "/case" + std::to_string(n++), 0700);
        FolderEnvironment env;
        env.runtimeDir = row.setUp(dir);
        env.tempDir = makeDir(dir + "/tmp", 01777);
        env.cacheHome = dir + "/cache";
        env.host = "host";
        const InstanceFolder folder = resolveInstanceFolder(env);
        const std::string fallback = env.tempDir + "/app.karvo.Karvo-" + uid;
        EXPECT_EQ(folder.path, row.runtimeUsed ? env.runtimeDir : fallback);
        // An empty reason means the notice must be empty too. That holds for the private folder
        // and also for the unset variable, which falls back without a word. Otherwise the notice
        // must give both the reason and the folder used instead.
        if (*row.why) {
            EXPECT_NE(folder.notice.find(row.why), std::string::npos) << folder.notice;
            EXPECT_NE(folder.notice.find("using " + fallback), std::string::npos) << folder.notice;
        } else {
            EXPECT_EQ(folder.notice, "");
        }
        if (!row.runtimeUsed) {
            EXPECT_EQ(modeOf(fallback), 0700u);
        }
    }
}

// With runtimeDir left unset, the folder in tempDir is the first choice. Each row puts something
// unusable under exactly that name beforehand, and the resolver must neither use it nor repair it
// but move on to cacheHome.
TEST(InstanceFolder, AFallbackNameTakenByAnotherGoesToTheCacheFolder) {
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    struct Row {
        const char* name;
        std::function<void(const std::string& fallback, const std::string& dir)> plant;
        const char* why;
    };
    const std::vector<Row> rows = {
        {"a link to a folder",
         [](const std::string& f, const std::string& d) {
             symlink(makeDir(d + "/elsewhere", 0700).c_str(), f.c_str());
         },
         "is a symbolic link"},
        {"a dangling link",
         [](const std::string& f, const std::string& d) {
             // The target is never created by the test. If the resolver made its folder through
             // the link, "nothing" would appear, which the last check of the loop looks for.
             symlink((d + "/nothing").c_str(), f.c_str());
         },
         "is a symbolic link"},
        {"a file",
         [](const std::string& f, const std::string&) {
             close(open(f.c_str(), O_CREAT | O_WRONLY, 0600));
         },
         "is not a folder"},
        {"a folder open to others",
         [](const std::string& f, const std::string&) { makeDir(f, 0777); },
         "is open to other users"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string dir = makeDir(root + "/case" + std::to_string(n++), 0700);
        FolderEnvironment env;
        env.tempDir = makeDir(dir + "/tmp", 01777);
        env.cacheHome = dir + "/cache"; // not there yet
        env.host = "host";
        const std::string planted = env.tempDir + "/app.karvo.Karvo-" + uid;
        row.plant(planted, dir);
        const InstanceFolder folder = resolveInstanceFolder(env);
        // In the cache folder the name ends in the host, not in the user id as it does in the
        // temporary folder.
        EXPECT_EQ(folder.path, env.cacheHome + "/app.karvo.Karvo-host");
        EXPECT_EQ(modeOf(folder.path), 0700u);
        // The planted path must stand directly before the reason, as in "/app.karvo.Karvo-1000 is
        // a symbolic link", so the notice tells which entry was refused.
        EXPECT_NE(folder.notice.find(planted + " " + row.why), std::string::npos) << folder.notice;
        EXPECT_FALSE(fileExists(dir + "/nothing")) << "the link was followed";
    }
}

TEST(InstanceLock, FollowsNoLinkAndIsHeldByOneAtATime) {
    QTemporaryDir tmp;
    const std::string dir = tmp.path().toStdString();
    const std::string target = dir + "/target";
    // The link dangles on purpose: opening it with plain O_CREAT would create the target, and the
    // check for that file would show it.
    symlink(target.c_str(), (dir + "/link.lock").c_str());
    InstanceLock linked(dir + "/link.lock");
    EXPECT_NE(linked.error(), "");
    EXPECT_FALSE(linked.tryAcquire());
    EXPECT_FALSE(fileExists(target)) << "the lock was created where the link points";

    // Both locks live in one process, where classic fcntl record locks would not conflict with
    // each other. The second must be refused all the same.
    InstanceLock first(dir + "/a.lock");
    InstanceLock second(dir + "/a.lock");
    EXPECT_EQ(first.error(), "");
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_EQ(modeOf(dir + "/a.lock"), 0600u);
}

// A connected client socket, or -1.
int connectTo(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf cuts a path that is too long and still ends it with a null byte, so addr is never
    // overrun.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On a Unix stream socket connect returns once the connection is queued, before the server
    // accepts it. That lets a test connect and send on the same thread that later runs the
    // server's event loop.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Only a closed connection makes recv return 0. An open one with nothing to read gives -1 at once
// thanks to MSG_DONTWAIT, and an answer from the server gives 1, so a connection that was answered
// does not pass for one dropped in silence.
bool hungUp(int fd) {
    char c;
    return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

// The server on this thread's event loop; the forwarding client blocks, so it runs beside it.
struct ServerFixture {
    // The order of the members matters. folder is built from dir and path from folder, and server
    // comes last so that it is destroyed first, while the lists its handler writes to and the
    // folder of its socket still exist.
    QTemporaryDir dir;
    std::string folder = makeDir(dir.path().toStdString() + "/run", 0700);
    std::string path = folder + "/karvo.socket";
    QStringList requests;
    QStringList lines;
    std::unique_ptr<InstanceServer> server;

    explicit ServerFixture(InstanceServer::Limits limits) {
        // The sink is set before the server is created, so lines logged during its construction
        // are collected too. It holds this fixture's address and must not outlive it.
        setLineSink([this](const QString& line) { lines << line; });
        server = std::make_unique<InstanceServer>(
            path,
            [this](const std::string& r) {
                requests << QString::fromStdString(r);
                return std::string("ok");
            },
            limits, nullptr);
    }
    // This runs before the members are destroyed, so a line logged while the server shuts down no
    // longer reaches the list.
    ~ServerFixture() { setLineSink({}); }

    // The client blocks on a thread of its own while qWaitFor keeps this thread's event loop
    // turning, without which the server could not accept or answer. The zero-second wait only
    // polls the future. After 10 seconds the expectation fails, but get() still waits for the
    // client to return. Read reply only after this call, since the other thread writes it.
    ForwardResult forward(const std::string& request, std::string* reply) {
        auto result = std::async(std::launch::async, [this, request, reply] {
            return forwardToRunningInstance(path, request, reply);
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            10000));
        return result.get();
    }
};

TEST(InstanceServer, IdleConnectionsGiveWayAndAreClosedAtTheirDeadline) {
    // Connections have 300 ms until their deadline, and at most 4 may wait at once.
    ServerFixture f({std::chrono::milliseconds(300), 4});
    std::string error;
    ASSERT_TRUE(f.server->listen(&error)) << error;

    // Half a line each, then nothing: more of them than may wait at once.
    std::vector<int> idle;
    for (int i = 0; i < 10; ++i) {
        const int fd = connectTo(f.path);
        ASSERT_GE(fd, 0);
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the whole test program.
        ASSERT_EQ(send(fd, "capt", 4, MSG_NOSIGNAL), 4);
        idle.push_back(fd);
    }
    // Ten connections against a cap of 4 leave room for the newest four, idle[6] to idle[9].
    // idle[5] is the last of the six that have to give way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hungUp(idle[5]); }, 5000))
        << "an idle connection beyond the cap was kept";
    EXPECT_LE(f.server->waitingConnections(), 4u);

    std::string reply;
    EXPECT_EQ(f.forward("capture image", &reply), ForwardResult::delivered);
    EXPECT_EQ(reply, "ok");
    EXPECT_EQ(f.requests, QStringList{QStringLiteral("capture image")});

    // The ones still waiting are closed at their deadline, unanswered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.server->waitingConnections() == 0; }, 5000));
    for (int fd : idle) {
        EXPECT_TRUE(hungUp(fd));
        close(fd);
    }
    // Still only the forwarded request: no "capt" without its line end was passed to the handler.
    EXPECT_EQ(f.requests.size(), 1);
}

TEST(InstanceServer, AnOverlongLineIsDroppedUnanswered) {
    ServerFixture f({});
    std::string error;
    ASSERT_TRUE(f.server->listen(&error)) << error;
    const int fd = connectTo(f.path);
    ASSERT_GE(fd, 0);
    // There is no newline in it, so the server sees one unfinished line that keeps growing.
    const std::string junk(5000, 'x');
    ASSERT_EQ(send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), static_cast<ssize_t>(junk.size()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hungUp(fd); }, 5000));
    close(fd);
    EXPECT_TRUE(f.requests.isEmpty());
}

TEST(InstanceServer, ListensAgainWhenItsSocketFileIsRemovedAndSaysSo) {
    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "with its folder" : "the socket file alone");
        ServerFixture f({});
        std::string error;
        ASSERT_TRUE(f.server->listen(&error)) << error;
        ASSERT_EQ(unlink(f.path.c_str()), 0);
        if (wholeFolder) {
            // rmdir succeeds only on an empty folder, so the socket must have been the only entry
            // in it.
            ASSERT_EQ(rmdir(f.folder.c_str()), 0);
        }
        const QString expected = QStringLiteral("Request socket was removed; listening again at ") +
                                 QString::fromStdString(f.path);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.lines.contains(expected); }, 5000))
            << [&] { return f.lines.join(QLatin1Char('\n')).toStdString(); }();
        // When the folder was removed as well, the server has to create it again, and as private
        // as before.
        EXPECT_EQ(modeOf(f.folder), 0700u);
        std::string reply;
        // The log line alone does not prove that the new socket works, so a request goes through
        // it at the same path.
        EXPECT_EQ(f.forward("quit", &reply), ForwardResult::delivered);
        EXPECT_EQ(f.requests, QStringList{QStringLiteral("quit")});

        // The socket goes with the server, and nothing else.
        f.server.reset();
        EXPECT_FALSE(fileExists(f.path));
        EXPECT_TRUE(fileExists(f.folder));
    }
}

} // namespace
