// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/Karvo.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace karvo::e2e {

// Runs the karvo binary against a test desktop and reads back what it leaves behind: output files,
// a socket entry and dumped images. Both constructors reduce their desktop to two copied folder
// paths and a callback for its environment; the callback holds a reference, so the desktop must
// outlive this object. Every launch builds on environment(), which names the dump folder. One-shot
// commands get their own output files, while spawned processes append to the same karvo.out and
// karvo.err.
Karvo::Karvo(const Desktop& desktop)
    : desktop_{[&desktop] { return desktop.environment(); }, desktop.dir(), desktop.runtimeDir()} {
    mkdir(dumpDir().c_str(), 0700);
}

Karvo::Karvo(const SwayDesktop& desktop)
    : desktop_{[&desktop] { return desktop.environment(); }, desktop.dir(), desktop.runtimeDir()} {
    mkdir(dumpDir().c_str(), 0700);
}

Karvo::~Karvo() = default;

const char* Karvo::binary() {
    return KARVO_E2E_BINARY;
}

Environment Karvo::environment() const {
    Environment env = desktop_.environment();
    env["KARVO_TEST_DUMP_DIR"] = dumpDir();
    // Applied last, so a variable set by the test replaces one of the same name, even the dump
    // folder.
    for (const auto& [name, value] : extra_)
        env[name] = value;
    return env;
}

std::string Karvo::dumpDir() const {
    return desktop_.dir + "/dumps";
}

std::string Karvo::socketPath() const {
    return desktop_.runtimeDir + "/app.karvo.Karvo.socket";
}

bool Karvo::listening() const {
    // The kernel's table of Unix sockets: a listening one has the accept flag (0x10000) set.
    std::ifstream table("/proc/net/unix");
    const std::string path = socketPath();
    // The path alone is not enough: a socket that is bound but not yet listening has the same name
    // with other flags. Unnamed sockets leave `name` empty and never match.
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, refs, protocol, flags, type, state, inode, name;
        fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> name;
        if (name == path && flags == "00010000")
            return true;
    }
    return false;
}

RunResult Karvo::run(const std::vector<std::string>& args, Millis timeout) const {
    std::vector<std::string> argv = {binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, environment(), desktop_.dir, timeout);
}

std::unique_ptr<Process> Karvo::spawnWith(const Launch& launch, std::string* error) {
    std::vector<std::string> argv = launch.wrapper;
    argv.push_back(binary());
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    Environment env = environment();
    // These win over the shared variables, and go into a local copy so that the next launch does
    // not inherit them.
    for (const auto& [name, value] : launch.variables)
        env[name] = value;
    return Process::start(
        {argv, env, {desktop_.dir + "/karvo.out"}, {desktop_.dir + "/karvo.err"}, -1}, error);
}

// The wait also ends when the process exits, so a crash at startup fails at once instead of using
// up the 30 seconds. `error` must not be null, since the timeout path writes through it unchecked.
bool Karvo::startInstanceWith(const Launch& launch, std::string* error) {
    instance_ = spawnWith(launch, error);
    if (!instance_)
        return false;
    // Listening within a second on a quiet machine; the deadline is for a loaded one.
    if (!waitUntil([&] { return listening() || !instance_->running(); }, 30s) ||
        !instance_->running()) {
        *error = "karvo did not start listening:\n" + instanceErr();
        return false;
    }
    return true;
}

std::string Karvo::instanceOut() const {
    return readFile(desktop_.dir + "/karvo.out");
}
std::string Karvo::instanceOutSinceLaunch() const {
    std::string out = instanceOut();
    const std::string line = "Notification permission error: ";
    // Without a newline after the match, npos + 1 wraps to 0 and the count becomes huge, so
    // erase() cuts to the end of the text.
    if (const size_t at = out.find(line); at != std::string::npos)
        out.erase(at, out.find('\n', at) + 1 - at);
    return out;
}

std::string Karvo::instanceErr() const {
    return readFile(desktop_.dir + "/karvo.err");
}

QImage Karvo::waitForDump(const std::string& screenName, Millis timeout) const {
    // The file is renamed into place once written, so its presence means it is complete.
    const std::string path = dumpDir() + "/" + screenName + ".png";
    if (!waitUntil([&] { return fileExists(path); }, timeout, 10ms))
        return {};
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

void Karvo::clearDumps() const {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop rather than an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(dumpDir(), ec))
        std::filesystem::remove(entry.path(), ec);
}

std::vector<std::string> Karvo::dumpNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dumpDir(), ec))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace karvo::e2e
