// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/Session.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace karvo::e2e {

// Makes the folder and its subfolders. mkdtemp() replaces the X characters in place, so the
// template must be a writable array, and it creates the folder readable by its owner only.
std::string makeSessionFolder(std::string* error) {
    char tmpl[] = "/tmp/karvo-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "mkdtemp failed";
        return {};
    }
    std::string dir = tmpl;
    // Parents come before their children, because mkdir() makes one level at a time.
    for (const char* sub :
         {"/run", "/home", "/home/.config", "/home/.cache", "/home/.local", "/home/.local/share"})
        mkdir((dir + sub).c_str(), 0700);
    return dir;
}

// Builds the variables from nothing and sets no PATH; a caller that needs one adds it, as
// SwayDesktop::environment() does.
Environment sessionEnvironment(const std::string& dir) {
    Environment env;
    env["HOME"] = dir + "/home";
    env["XDG_RUNTIME_DIR"] = dir + "/run";
    env["XDG_CONFIG_HOME"] = dir + "/home/.config";
    env["XDG_CACHE_HOME"] = dir + "/home/.cache";
    env["XDG_DATA_HOME"] = dir + "/home/.local/share";
    // Must name the same socket as startSessionBus(), which also builds it as `dir` + "/bus".
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + dir + "/bus";
    env["LANG"] = "C.UTF-8";
    return env;
}

std::unique_ptr<Process> startSessionBus(const std::string& dir, const Environment& env,
                                         std::string* error, bool activation) {
    const std::string socket = dir + "/bus";
    std::vector<std::string> argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=unix:path=" + socket};
    if (!activation) {
        // The session configuration without its service folders.
        const std::string config = dir + "/bus.conf";
        writeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                          "Configuration 1.0//EN\"\n \"http://www.freedesktop.org/standards/"
                          "dbus/1.0/busconfig.dtd\">\n<busconfig>\n  <type>session</type>\n"
                          "  <listen>unix:path=" +
                              socket +
                              "</listen>\n  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                              "  </policy>\n</busconfig>\n");
        // Replaces the whole command line: --session would load the standard configuration, and
        // the address now comes from the listen element.
        argv = {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile"};
    }
    // With --nofork the daemon stays the direct child, so running() and the destructor act on the
    // bus itself.
    auto bus = Process::start({argv, env, {dir + "/bus.log"}, {dir + "/bus.log"}, -1}, error);
    if (!bus)
        return nullptr;
    // The socket comes at once on a quiet machine; the deadline is for a loaded one.
    if (!waitUntil([&] { return fileExists(socket) || !bus->running(); }, 30s) || !bus->running()) {
        *error = "the session bus did not start: " + readFile(dir + "/bus.log");
        // Dropping `bus` here ends the daemon; its log has already been read into the error.
        return nullptr;
    }
    return bus;
}

std::string logTails(const std::string& dir, const std::vector<std::string>& files) {
    // Cuts by bytes, not lines: of a 5000-byte log it keeps the last 3000 behind "...".
    auto tail = [](const std::string& text) {
        return text.size() > 3000 ? "..." + text.substr(text.size() - 3000) : text;
    };
    std::string s;
    for (const std::string& f : files) {
        const std::string path = (std::filesystem::path(dir) / f).string();
        // A log that does not exist yet is skipped, so callers can list programs that were never
        // started.
        if (!fileExists(path))
            continue;
        s += "--- ";
        s += f;
        s += "\n";
        s += tail(readFile(path));
        s += "\n";
    }
    return s;
}

} // namespace karvo::e2e
