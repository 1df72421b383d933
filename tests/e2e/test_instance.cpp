// SPDX-License-Identifier: GPL-3.0-or-later
// The single instance between processes and users: first starts at the same moment, a flood
// of idle connections, runtime folders that cannot hold the socket, another user's plants in
// a shared folder, and the signals a session ends with.

#include "harness/DesktopTest.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace karvo::e2e {
namespace {

using InstanceTest = DesktopTest;

// Name of the socket file inside the runtime folder or the fallback folder. The lock beside it has
// the same name with ".lock" added, and the plants of the two-user tests use both.
const char* socketName = "app.karvo.Karvo.socket";

// The fallback folder's path: tempDir "/x/tmp" and uid 1000 give "/x/tmp/app.karvo.Karvo-1000".
// The tests look for this text in Karvo's messages too, so it has to match to the letter.
std::string fallbackFolder(const std::string& tempDir, uid_t uid) {
    return tempDir + "/app.karvo.Karvo-" + std::to_string(uid);
}

// lstat does not follow links, so a link whose target is missing still counts as existing. Any
// error, not just a missing file, reads as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Counts the entries of /proc/<pid>/fd, one for each open descriptor. The descriptor opendir takes
// belongs to the test's own process and does not show up there.
int openDescriptors(pid_t pid) {
    int n = 0;
    if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    // readdir also returns "." and "..", which are no descriptors. A folder that cannot be opened
    // gives -2.
    return n - 2;
}

// A connection that sends half a request line and then nothing; -1 when refused.
int idleConnection(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf cuts a path that does not fit sun_path and still ends it with a zero byte.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // Non-blocking, so that connect fails at once when the listener's queue is full; a blocking
    // one would wait there and stall the flood.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // MSG_NOSIGNAL turns a write to a connection already closed at the other end into an error;
    // without it SIGPIPE would end the test program.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        send(fd, "capt", 4, MSG_NOSIGNAL) != 4) {
        close(fd);
        return -1;
    }
    return fd;
}

// recv returns 0 only once the other end has closed. On an open, silent connection it fails with
// EAGAIN and returns -1, so the answer is false and the caller asks again.
bool hungUp(int fd) {
    char c;
    return recv(fd, &c, 1, MSG_DONTWAIT) == 0;
}

TEST_P(InstanceTest, TerminationSignalsEndTheInstanceLikeQuit) {
    // Each signal gets an instance of its own, since the one before has ended by then.
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        std::string error;
        ASSERT_TRUE(karvo().startInstance(&error)) << error;
        ASSERT_EQ(kill(karvo().instance()->pid(), sig), 0);
        // Zero shows that the signal was handled: a process killed by SIGTERM (15) would be
        // reported as 143, one killed by SIGINT (2) as 130. An instance still running after 30 s
        // gives no value and fails as well.
        EXPECT_EQ(karvo().instance()->wait(30s), std::optional<int>(0))
            << "the instance did not quit cleanly";
        EXPECT_FALSE(exists(karvo().socketPath())) << "the socket was left behind";
    }
}

// The instance goes by its program's name, for pgrep -x, pidof, killall, ps and top, also
// after it restarted itself to limit the recognizer's threads.
TEST_P(InstanceTest, TheInstanceIsNamedKarvo) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const std::string proc = "/proc/" + std::to_string(karvo().instance()->pid());
    EXPECT_EQ(readFile(proc + "/comm"), "karvo\n");
    const std::string cmdline = readFile(proc + "/cmdline");
    EXPECT_EQ(cmdline.substr(0, cmdline.find('\0')), Karvo::binary());
    EXPECT_EQ(karvo().run({"quit"}).exitCode, 0);
    EXPECT_EQ(karvo().instance()->wait(30s), std::optional<int>(0));
}

// A double press of the shortcut, or a press while autostart is starting Karvo: both
// processes find no instance, one becomes it, the other hands it its request.
TEST_P(InstanceTest, ParallelFirstStartsBothTakeEffect) {
    // Arguments of the first and the second process. Every pair holds at least one capture, so the
    // overlays show that the request survived whichever process became the instance.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> pairs = {
        {{}, {"capture"}},
        {{"capture"}, {}},
        {{"capture"}, {"capture"}},
    };
    int round = 0;
    for (const auto& [firstArgs, secondArgs] : pairs) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The round is part of the output files' names, "start0a.err" and "start0b.err" in the
        // first, so no round reads what an earlier one wrote.
        const std::string tag = desktop().dir() + "/start" + std::to_string(round++);
        auto start = [&](std::vector<std::string> args, const std::string& name) {
            args.insert(args.begin(), Karvo::binary());
            std::string error;
            auto p = Process::start(
                {args, karvo().environment(), {tag + name + ".out"}, {tag + name + ".err"}, -1},
                &error);
            EXPECT_TRUE(p) << error;
            return p;
        };
        // Nothing is awaited between the two starts: a pause would let the first one finish
        // becoming the instance, and the race would not take place.
        auto first = start(firstArgs, "a");
        auto second = start(secondArgs, "b");
        ASSERT_TRUE(first && second);

        ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size())
            << "the capture request was lost\n"
            << readFile(tag + "a.err") << readFile(tag + "b.err");
        // Which process stays is open until one of them ends, so the roles below can be given out
        // only after this wait.
        ASSERT_TRUE(waitUntil([&] { return !first->running() || !second->running(); }, 30s))
            << "neither process handed its request over";
        // If the first still runs, it is the resident and "b" names the forwarder's files;
        // otherwise the second is the resident and "a" the forwarder. Had both ended, the second
        // would be taken for the resident and the running() check below would fail.
        Process* resident = first->running() ? first.get() : second.get();
        const std::string forwarder = first->running() ? "b" : "a";
        Process* other = resident == first.get() ? second.get() : first.get();
        // No time to wait is needed, as this process is the one that has already ended.
        EXPECT_EQ(other->wait(0ms), std::optional<int>(0)) << readFile(tag + forwarder + ".err");
        EXPECT_EQ(readFile(tag + forwarder + ".err"), "");
        EXPECT_TRUE(resident->running());

        cancelCapture();
        // Ends the resident through its socket, so that the next round again starts with no
        // instance.
        const RunResult quit = karvo().run({"quit"});
        EXPECT_EQ(quit.exitCode, 0) << quit.err;
        EXPECT_EQ(resident->wait(30s), std::optional<int>(0));
    }
}

// Idle connections must neither use up the instance's descriptors nor close its socket:
// once with room for every connection that may wait, once with less room than that, where
// the capture itself has to wait for the descriptors to come back.
TEST_P(InstanceTest, AFloodOfIdleConnectionsLeavesCaptureWorking) {
    // With little room the capture itself needs descriptors the flood holds: it follows the
    // flood, and a request that needs none ("karvo", reopen) goes during it.
    const struct {
        int room;
        std::vector<std::string> during;
    } rows[] = {{64, {"capture"}}, {12, {"--autostart"}}};
    for (const auto& [room, during] : rows) {
        SCOPED_TRACE("room for " + std::to_string(room) + " more descriptors");
        std::string error;
        ASSERT_TRUE(karvo().startInstance(&error)) << error;
        const pid_t pid = karvo().instance()->pid();
        const int before = openDescriptors(pid);
        // The limit follows from what the idle instance holds: with 40 open and room for 12 it
        // becomes 52. Soft and hard limit are both set, as an unprivileged process could raise a
        // soft limit back up to the hard one.
        const rlimit limit{static_cast<rlim_t>(before + room), static_cast<rlim_t>(before + room)};
        ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0) << std::strerror(errno);

        std::vector<int> flood;
        // Far more attempts than there is room: 292 for a room of 64, 136 for a room of 12.
        // Refused ones are left out of the flood.
        for (int i = 0; i < 3 * room + 100; ++i)
            if (const int fd = idleConnection(karvo().socketPath()); fd >= 0)
                flood.push_back(fd);
        // More connections were accepted than the instance has descriptors left, so it cannot have
        // held them all at the same time.
        EXPECT_GT(flood.size(), static_cast<size_t>(room));
        // A request still gets through while the flood lasts.
        const RunResult request = karvo().run(during);
        EXPECT_EQ(request.exitCode, 0) << request.err;
        // Each idle connection is closed at its deadline, if it did not give way before.
        EXPECT_TRUE(
            waitUntil([&] { return std::all_of(flood.begin(), flood.end(), hungUp); }, 30s));
        for (int fd : flood)
            close(fd);
        // The row that sent "--autostart" during the flood captures now, with the descriptors free
        // again. Either way one capture has been requested when the overlays are counted.
        if (during.front() != "capture") {
            const RunResult capture = karvo().run({"capture"});
            EXPECT_EQ(capture.exitCode, 0) << capture.err;
        }
        EXPECT_EQ(waitForOverlays(monitors().size()).size(), monitors().size());
        cancelCapture();
        const RunResult quit = karvo().run({"quit"});
        EXPECT_EQ(quit.exitCode, 0) << quit.err;
        EXPECT_EQ(karvo().instance()->wait(30s), std::optional<int>(0));
    }
}

// A runtime folder that does not exist or whose path does not fit a socket address: the
// problem is named at once and the private fallback folder holds the socket.
TEST_P(InstanceTest, AnUnusableRuntimeFolderIsNamedAndTheFallbackUsed) {
    std::string longPath = desktop().dir() + "/long";
    mkdir(longPath.c_str(), 0700);
    // Each step adds 26 characters, so a start of 30 ends at 134, beyond the 108 bytes of sun_path
    // on Linux. Every level is created, which leaves the length as the only thing wrong with this
    // folder.
    while (longPath.size() < 110) {
        longPath += "/a-folder-with-a-long-name";
        mkdir(longPath.c_str(), 0700);
    }
    const std::string tempDir = desktop().dir() + "/tmp";
    mkdir(tempDir.c_str(), 0700);
    const struct {
        std::string runtimeDir;
        std::string why;
    } rows[] = {
        {desktop().dir() + "/no-such-folder", "does not exist"},
        {longPath, "is too long for a socket address"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        Environment env = karvo().environment();
        env["XDG_RUNTIME_DIR"] = row.runtimeDir;
        // Keeps the fallback folder inside the test's own folder, away from the system's temporary
        // one.
        env["TMPDIR"] = tempDir;
        const std::string notice = "karvo: XDG_RUNTIME_DIR (" + row.runtimeDir + ") " + row.why;
        const std::string fallbackUsed = "; using " + fallbackFolder(tempDir, geteuid()) + "\n";
        std::string error;
        auto instance = Process::start({{Karvo::binary(), "capture"},
                                        env,
                                        {desktop().dir() + "/fallback.out"},
                                        {desktop().dir() + "/fallback.err"},
                                        -1},
                                       &error);
        ASSERT_TRUE(instance) << error;
        ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size())
            << readFile(desktop().dir() + "/fallback.err");
        const std::string said = readFile(desktop().dir() + "/fallback.err");
        // Position 0: the notice must be the very first thing printed. The fallback's name may
        // follow anywhere after it.
        EXPECT_EQ(said.find(notice), 0u) << said;
        EXPECT_NE(said.find(fallbackUsed), std::string::npos) << said;
        EXPECT_TRUE(exists(fallbackFolder(tempDir, geteuid()) + "/" + socketName));

        cancelCapture();
        // The client needs the same environment as the instance, or it would look for the socket
        // in another folder. It meets the same unusable folder and so prints the same notice.
        const RunResult quit = runCommand({Karvo::binary(), "quit"}, env, desktop().dir());
        EXPECT_EQ(quit.exitCode, 0) << quit.err;
        EXPECT_EQ(quit.err.find(notice), 0u) << quit.err;
        EXPECT_NE(quit.err.find(fallbackUsed), std::string::npos) << quit.err;
        EXPECT_EQ(instance->wait(30s), std::optional<int>(0));
        // Both rows use this file; emptied here, it cannot pass the first row's notice off as the
        // second's.
        writeFile(desktop().dir() + "/fallback.err", "");
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, InstanceTest, ::testing::Values(DesktopConfig{}), desktopName);

// Another local user plants things in a folder both can write to, where Karvo's socket, lock
// or fallback folder would be: none of it may take Karvo's requests, point its files
// elsewhere or keep it from starting. Two users need root (setpriv).
using TwoUserTest = DesktopTest;

// Bare numbers do: chown and setpriv need no accounts for them. They must differ from each other
// and from root.
constexpr uid_t victim = 61001;
constexpr uid_t other = 61002;

// Puts setpriv in front, which takes on the uid and the gid of the same number and then runs argv.
// Clearing the groups drops those inherited from root, and "--" keeps setpriv from reading the
// program's options as its own.
std::vector<std::string> as(uid_t uid, std::vector<std::string> argv) {
    const std::string id = std::to_string(uid);
    argv.insert(argv.begin(),
                {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
    return argv;
}

// Tries the lock without waiting. If it is free, the probe gets it for a moment and close releases
// it again. A file that does not exist yet gives false, so this can be polled while the other
// process is still creating it.
bool lockedByOther(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return busy;
}

TEST_P(TwoUserTest, AnotherUsersSocketLockOrLinkNeitherTakesOverNorBlocks) {
    if (geteuid() != 0)
        GTEST_SKIP() << "two users need root (setpriv)";
    if (findProgram("setpriv").empty() || findProgram("flock").empty())
        GTEST_SKIP() << "setpriv and flock come with util-linux";
    // The victim reaches its own folders through the desktop's folder, nothing more.
    ASSERT_EQ(chmod(desktop().dir().c_str(), 0711), 0);
    const std::string home = desktop().dir() + "/victim";
    mkdir(home.c_str(), 0700);
    ASSERT_EQ(chown(home.c_str(), victim, victim), 0);

    struct Row {
        const char* name;
        // What the other user leaves in the shared folder before Karvo starts.
        std::function<std::vector<std::unique_ptr<Process>>(const std::string& shared)> plant;
    };
    const std::string impostorLog = "/impostor.log";
    // Returns only after the impostor has said "ready", so its socket is in place before Karvo
    // starts. The checks are EXPECTs because gtest's ASSERTs cannot be used in a function that
    // returns a value.
    auto impostorAt = [&](const std::string& socket, const std::string& shared) {
        std::string error;
        auto p = Process::start(
            {as(other, {KARVO_E2E_INSTANCE_IMPOSTOR, socket, shared + impostorLog}), {}, {}, {}, 3},
            &error);
        EXPECT_TRUE(p) << error;
        EXPECT_EQ(p ? p->readLine(30s) : std::nullopt, std::optional<std::string>("ready"));
        return p;
    };
    // The flock program creates the file as the other user and holds the lock while sleep runs,
    // 600 s, longer than any wait here. Waiting for the lock itself matters, since a started
    // process need not hold it yet.
    auto heldLockAt = [&](const std::string& lock) {
        std::string error;
        auto p = Process::start(
            {as(other, {"flock", lock, "sleep", "600"}), {{"PATH", "/usr/bin:/bin"}}, {}, {}, -1},
            &error);
        EXPECT_TRUE(p) << error;
        EXPECT_TRUE(waitUntil([&] { return lockedByOther(lock); }, 30s));
        return p;
    };
    auto otherFolder = [&](const std::string& path) {
        mkdir(path.c_str(), 0777);
        // mkdir's mode is cut by the umask, 0777 to 0755 under 022; chmod is not, so the folder
        // really is open to all.
        chmod(path.c_str(), 0777);
        EXPECT_EQ(lchown(path.c_str(), other, other), 0);
    };
    auto otherLink = [&](const std::string& target, const std::string& link) {
        symlink(target.c_str(), link.c_str());
        // lchown changes the owner of the link itself; chown would follow it, and the lock's link
        // points at nothing.
        EXPECT_EQ(lchown(link.c_str(), other, other), 0);
    };
    const std::string lockName = std::string("/") + socketName + ".lock";
    // Has to stay in step with fallbackFolder(): for the victim both end in
    // "/app.karvo.Karvo-61001". The leading slash here and in lockName lets the rows join them
    // straight to a folder.
    const std::string fallbackName = "/app.karvo.Karvo-" + std::to_string(victim);
    const std::vector<Row> rows = {
        {"an answering socket at the socket's name",
         [&](const std::string& s) {
             std::vector<std::unique_ptr<Process>> ps;
             ps.push_back(impostorAt(s + "/" + socketName, s));
             return ps;
         }},
        {"a link at the lock's name",
         [&](const std::string& s) {
             // The target does not exist, so opening the lock through the link with O_CREAT would
             // create it. The check for "made-through-the-link" further down would then fail.
             otherLink(s + "/made-through-the-link", s + lockName);
             return std::vector<std::unique_ptr<Process>>{};
         }},
        {"a held lock at the lock's name",
         [&](const std::string& s) {
             std::vector<std::unique_ptr<Process>> ps;
             ps.push_back(heldLockAt(s + lockName));
             return ps;
         }},
        {"a folder with a socket and a held lock at the fallback folder's name",
         [&](const std::string& s) {
             // The folder comes first: the impostor and flock, run as the other user, create their
             // files in it.
             otherFolder(s + fallbackName);
             std::vector<std::unique_ptr<Process>> ps;
             ps.push_back(impostorAt(s + fallbackName + "/" + socketName, s));
             ps.push_back(heldLockAt(s + fallbackName + lockName));
             return ps;
         }},
        {"a link to such a folder at the fallback folder's name",
         [&](const std::string& s) {
             otherFolder(s + "/theirs");
             otherLink(s + "/theirs", s + fallbackName);
             std::vector<std::unique_ptr<Process>> ps;
             ps.push_back(impostorAt(s + "/theirs/" + socketName, s));
             return ps;
         }},
    };

    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string shared = desktop().dir() + "/shared" + std::to_string(n++);
        mkdir(shared.c_str(), 01777);
        chmod(shared.c_str(), 01777);
        // Keeps the planted processes' handles for the whole row, so that sockets and locks are
        // still held when the victim quits.
        const auto planted = row.plant(shared);
        ASSERT_FALSE(HasFatalFailure());

        Environment env = desktop().environment();
        env["HOME"] = home;
        env["XDG_CONFIG_HOME"] = home + "/.config";
        env["XDG_CACHE_HOME"] = home + "/.cache";
        env["XDG_DATA_HOME"] = home + "/.local/share";
        // The shared folder serves as runtime and as temporary folder, so one plant can sit at the
        // socket's, the lock's or the fallback folder's name.
        env["XDG_RUNTIME_DIR"] = shared;
        env["TMPDIR"] = shared;
        // Nothing here creates this socket, so the victim runs without a session bus.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + home + "/no-bus";
        // n has already moved on: "shared0" goes with "victim1".
        const std::string out = desktop().dir() + "/victim" + std::to_string(n);
        std::string error;
        auto instance = Process::start(
            {as(victim, {Karvo::binary(), "capture"}), env, {out + ".out"}, {out + ".err"}, -1},
            &error);
        ASSERT_TRUE(instance) << error;
        ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size())
            << "the victim's capture did not start: " << readFile(out + ".err");
        EXPECT_TRUE(instance->running());
        EXPECT_NE(readFile(out + ".err")
                      .find("XDG_RUNTIME_DIR (" + shared + ") is open to other users (mode 1777)"),
                  std::string::npos)
            << readFile(out + ".err");
        EXPECT_EQ(readFile(shared + impostorLog), "") << "a request went to the other user";
        EXPECT_FALSE(exists(shared + "/made-through-the-link"));

        cancelCapture();
        const RunResult quit =
            runCommand(as(victim, {Karvo::binary(), "quit"}), env, desktop().dir());
        EXPECT_EQ(quit.exitCode, 0) << quit.err;
        EXPECT_EQ(instance->wait(30s), std::optional<int>(0));
        // Looked at again because quit is a request too, and the client finds its way to the
        // socket anew.
        EXPECT_EQ(readFile(shared + impostorLog), "") << "a request went to the other user";
    }
}

// Only root can put a socket in the user's own private folder; even then the client must
// see that the other end is not the user and keep its request.
TEST_P(TwoUserTest, ASocketAnsweredByAnotherUserInThePrivateFolderGetsNoRequest) {
    if (geteuid() != 0)
        GTEST_SKIP() << "two users need root (setpriv)";
    // 0711 lets the victim pass through to its own folder without being able to list this one.
    ASSERT_EQ(chmod(desktop().dir().c_str(), 0711), 0);
    const std::string runtime = desktop().dir() + "/victim-run";
    mkdir(runtime.c_str(), 0700);
    ASSERT_EQ(chown(runtime.c_str(), victim, victim), 0);
    const std::string log = desktop().dir() + "/impostor.log";
    std::string error;
    // Started without as(), so the impostor stays root: it can create its socket in the victim's
    // 0700 folder, and it is the uid 0 that the client's message must name.
    auto impostor = Process::start(
        {{KARVO_E2E_INSTANCE_IMPOSTOR, runtime + "/" + socketName, log}, {}, {}, {}, 3}, &error);
    ASSERT_TRUE(impostor) << error;
    ASSERT_EQ(impostor->readLine(30s), std::optional<std::string>("ready"));

    Environment env = desktop().environment();
    env["HOME"] = runtime;
    env["XDG_RUNTIME_DIR"] = runtime;
    const RunResult r = runCommand(as(victim, {Karvo::binary(), "capture"}), env, desktop().dir());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("is answered by uid 0, not by this user"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(log), "") << "the request went to the other user";
}

INSTANTIATE_TEST_SUITE_P(Desktops, TwoUserTest, ::testing::Values(DesktopConfig{}), desktopName);

} // namespace
} // namespace karvo::e2e
