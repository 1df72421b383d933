// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/Process.h"

#include "harness/SanitizerReports.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace karvo::e2e {
namespace {

// Starts child processes with posix_spawn, waits for them, stops them and collects their output
// through files or a line pipe. start() gives each child its own process group and notes where its
// error output begins; wait() polls until the child can be reaped, decodes the status once and
// checks that output for sanitizer reports. The stored status then answers later calls, because a
// reaped pid must not be waited for or signalled again. terminate() and the destructor build on
// wait(), and runCommand() joins the steps for commands that end by themselves. A death by signal
// becomes 128 plus its number, so SIGKILL (9) reads as 137.
int decode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

std::unique_ptr<Process> Process::start(Options options, std::string* error) {
    auto fail = [error](const std::string& what) -> std::unique_ptr<Process> {
        if (error)
            *error = what;
        return nullptr;
    };
    if (options.argv.empty())
        return fail("no command");
    // A bare name is looked up here because posix_spawn does no PATH search. The search uses this
    // process's PATH, not the one in options.env.
    const std::string program = options.argv[0].find('/') == std::string::npos
                                    ? findProgram(options.argv[0])
                                    : options.argv[0];
    if (program.empty())
        return fail(options.argv[0] + " is not on PATH");

    int pipeEnds[2] = {-1, -1};
    if (options.pipeFd >= 0) {
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return fail(std::string("pipe: ") + std::strerror(errno));
        // dup2 onto itself would keep close-on-exec set: move the end out of the way first.
        if (pipeEnds[1] == options.pipeFd) {
            // For example, with pipeFd 4 and a pipe on 3 and 4, the write end moves to the lowest
            // free descriptor from 5 up, and the later dup2 onto 4 yields a copy without
            // close-on-exec.
            const int moved = fcntl(pipeEnds[1], F_DUPFD_CLOEXEC, options.pipeFd + 1);
            close(pipeEnds[1]);
            pipeEnds[1] = moved;
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string out = options.out.path.empty() ? "/dev/null" : options.out.path;
    // Unnamed error output still goes to a path that is remembered, since wait() hands that path
    // to the sanitizer check.
    const std::string err = options.err.path.empty() ? discardedOutputPath() : options.err.path;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (options.pipeFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], options.pipeFd);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // Blocked and ignored signals survive an exec. Clearing the mask and resetting every
    // disposition makes the child react to SIGTERM whatever this process has set up.
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 means a new group named after the child's own pid, which lets terminate() reach a
    // wrapper and the program it runs with one kill(-pid).
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.reserve(options.argv.size() + 1);
    for (auto& a : options.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Must come before the strings are built, as they are copies of options.env.
    addSanitizerOptions(options.env);
    std::vector<std::string> envStrings;
    envStrings.reserve(options.env.size());
    for (const auto& [k, v] : options.env) {
        std::string entry = k;
        entry += '=';
        entry += v;
        envStrings.push_back(std::move(entry));
    }
    // Pointers are taken only once envStrings is complete, and it must stay alive and unchanged
    // until the spawn.
    std::vector<char*> envp;
    envp.reserve(envStrings.size() + 1);
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The file is opened for appending and may hold the output of earlier processes. Its size
    // before the spawn marks where this child's part starts; a missing file counts as 0.
    struct stat errStat {};
    const std::uintmax_t errStart =
        stat(err.c_str(), &errStat) == 0 ? static_cast<std::uintmax_t>(errStat.st_size) : 0;
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The child has its own copy by now. If this one stayed open, readLine() would not see the end
    // of the pipe when the child exits.
    if (pipeEnds[1] >= 0)
        close(pipeEnds[1]);
    // posix_spawn returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        if (pipeEnds[0] >= 0)
            close(pipeEnds[0]);
        return fail("cannot start " + program + ": " + std::strerror(rc));
    }
    std::unique_ptr<Process> p(new Process);
    p->pid_ = pid;
    p->pipeRead_ = pipeEnds[0];
    p->program_ = program;
    p->errPath_ = err;
    p->errStart_ = errStart;
    return p;
}

// Ends a child that is still running, so dropping the last handle to a process can block while it
// shuts down.
Process::~Process() {
    terminate(1000ms);
    if (pipeRead_ >= 0)
        close(pipeRead_);
}

bool Process::running() {
    return !wait(0ms).has_value();
}

// Returns nothing at the deadline and leaves the status unset, so the call can be repeated. A
// timeout of 0 still makes one check, which is what running() relies on.
std::optional<int> Process::wait(Millis timeout) {
    if (status_)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = decode(status);
            checkForSanitizerReport(program_, errPath_, errStart_);
            return status_;
        }
        // The child can no longer be waited for (already reaped elsewhere, for example), so -1 is
        // stored as its final status.
        if (r < 0 && errno != EINTR) {
            status_ = -1;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
}

int Process::terminate(Millis grace) {
    if (status_)
        return *status_;
    // Without a real pid, kill(-pid_) would hit other targets: 0 means the caller's own group.
    if (pid_ <= 0)
        return -1;
    kill(-pid_, SIGTERM);
    if (auto code = wait(grace))
        return *code;
    // SIGKILL cannot be caught, so the second wait only covers the time the kernel needs; in all
    // the call takes up to `grace` plus 5 s.
    kill(-pid_, SIGKILL);
    return wait(5000ms).value_or(-1);
}

std::optional<std::string> Process::readLine(Millis timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pipeRead_ >= 0) {
        // Buffered lines are served before the clock is checked. After reading "a\nb", this call
        // returns "a" and "b" stays in pending_ until its newline arrives.
        if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd pfd{pipeRead_, POLLIN, 0};
        const int r = poll(&pfd, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return std::nullopt;
        char buf[256];
        const ssize_t n = read(pipeRead_, buf, sizeof buf);
        if (n <= 0)
            return std::nullopt;
        pending_.append(buf, static_cast<size_t>(n));
    }
    return std::nullopt;
}

RunResult runCommand(const std::vector<std::string>& argv, const Environment& env,
                     const std::string& scratchDir, Millis timeout) {
    // Numbers the output files, so that successive commands in one folder get run-1, run-2 and so
    // on and do not append to each other's.
    static int counter = 0;
    const std::string base = scratchDir + "/run-" + std::to_string(++counter);
    RunResult result;
    std::string error;
    auto p = Process::start({argv, env, {base + ".out"}, {base + ".err"}, -1}, &error);
    if (!p) {
        result.err = error;
        return result;
    }
    const auto code = p->wait(timeout);
    result.exitCode = code ? *code : -1;
    // Stopped before the files are read, so a command that timed out reports -1 along with
    // whatever it had printed.
    if (!code)
        p->terminate(500ms);
    result.out = readFile(base + ".out");
    result.err = readFile(base + ".err");
    return result;
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry stands for the current folder: "/usr/bin::/bin" searches /usr/bin,
        // then ".", then /bin.
        std::string full = dir.empty() ? std::string(".") : dir;
        full += '/';
        full += name;
        if (access(full.c_str(), X_OK) == 0)
            return full;
    }
    return {};
}

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

// True for folders and sockets as well as regular files. stat() follows links, so a dangling one
// counts as absent.
bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

} // namespace karvo::e2e
