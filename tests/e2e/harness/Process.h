// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace karvo::e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// A child's whole environment: nothing leaks in from the test runner unless copied on purpose.
using Environment = std::map<std::string, std::string>;

// Where a child's stdout or stderr goes: a file path; when empty, nowhere (stderr goes to a
// scratch file that is only read for sanitizer reports).
struct Redirect {
    std::string path;
};

// A child process in its own process group, ended (group and all) when the object goes. A
// sanitizer report on its stderr fails the running test.
class Process {
public:
    struct Options {
        std::vector<std::string> argv;
        Environment env;
        Redirect out;
        Redirect err;
        // When set, the write end of a pipe is handed to the child under this descriptor
        // number; readLine() reads what the child writes there (Xorg's -displayfd).
        int pipeFd = -1;
    };

    static std::unique_ptr<Process> start(Options options, std::string* error);
    ~Process();

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code (128 + signal for a signal), or nothing when still running at the deadline.
    std::optional<int> wait(Millis timeout);
    // SIGTERM to the group, then SIGKILL after the grace period; returns the exit code.
    int terminate(Millis grace = 2000ms);
    // One line from the child's pipe, without the newline; nothing at the deadline or EOF.
    std::optional<std::string> readLine(Millis timeout);

private:
    Process() = default;
    pid_t pid_ = -1;
    int pipeRead_ = -1;
    std::optional<int> status_;
    std::string pending_;
    std::string program_;
    std::string errPath_;
    std::uintmax_t errStart_ = 0;
};

struct RunResult {
    int exitCode = -1; // -1: killed at the deadline
    std::string out;
    std::string err;
};

// Runs a command to its end (killed after the timeout) and collects its output. The deadline
// is for a loaded machine: the commands the tests run take a fraction of a second.
RunResult runCommand(const std::vector<std::string>& argv, const Environment& env,
                     const std::string& scratchDir, Millis timeout = 30s);

// The full path of a program found on PATH, or empty.
std::string findProgram(const std::string& name);

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// Polls pred every few milliseconds until it holds or the timeout passes.
template <typename Pred> bool waitUntil(Pred pred, Millis timeout = 5000ms, Millis step = 5ms);

} // namespace karvo::e2e

#include <thread>

namespace karvo::e2e {

template <typename Pred> bool waitUntil(Pred pred, Millis timeout, Millis step) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
}

} // namespace karvo::e2e
