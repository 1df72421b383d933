#include "harness/Desktop.h"

#include "harness/XClient.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo::e2e {
namespace {

// Openbox as it comes, minus anything that reads the user's files: new windows take the
// focus, one desktop, no focus-follows-mouse.
constexpr const char* openboxRc = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
)";

const char* dummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

} // namespace

std::string DesktopConfig::label() const {
    std::string s = server == Server::xvfb ? "Xvfb" : "XorgTwoMonitors";
    if (server == Server::xvfb && (width != 1920 || height != 1080))
        s += std::to_string(width) + "x" + std::to_string(height);
    if (server == Server::xvfb && depth != 24)
        s += "Depth" + std::to_string(depth);
    if (windowManager)
        s += "Openbox";
    return s;
}

void PrintTo(const DesktopConfig& config, std::ostream* os) {
    *os << config.label();
}

Desktop::Desktop(DesktopConfig config) : config_(config) {
    if (config_.server == DesktopConfig::Server::xvfb) {
        monitors_.push_back({"screen", QRect(0, 0, config_.width, config_.height), 1});
    } else {
        monitors_.push_back({"L", QRect(0, 0, 1920, 1200), 1});
        monitors_.push_back({"R", QRect(1920, 0, 1920, 1080), 2});
    }
}

Desktop::~Desktop() {
    windowManager_.reset();
    bus_.reset();
    server_.reset();
    if (!dir_.empty() && !keep_) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

std::string Desktop::missingPrerequisite() const {
    std::vector<std::string> programs = {"xdotool", "dbus-daemon"};
    if (config_.server == DesktopConfig::Server::xvfb) {
        programs.push_back("Xvfb");
    } else {
        programs.push_back("Xorg");
        programs.push_back("xrandr");
    }
    if (config_.windowManager)
        programs.push_back("openbox");
    for (const auto& p : programs)
        if (findProgram(p).empty())
            return p + " is not installed (scripts/deps.sh --test installs it)";
    if (config_.server == DesktopConfig::Server::xorgDummy) {
        if (!fileExists(dummyDriver))
            return "the Xorg dummy driver is not installed (xserver-xorg-video-dummy)";
        // Xorg with a config file of our own needs root; the wrapper refuses it otherwise.
        if (geteuid() != 0)
            return "Xorg with a private configuration needs root here";
    }
    return {};
}

bool Desktop::start(std::string* error) {
    char tmpl[] = "/tmp/karvo-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) {
        *error = "mkdtemp failed";
        return false;
    }
    dir_ = tmpl;
    for (const char* sub :
         {"/run", "/home", "/home/.config", "/home/.cache", "/home/.local", "/home/.local/share"})
        mkdir((dir_ + sub).c_str(), 0700);
    return startServer(error) && startBus(error) &&
           (!config_.windowManager || startWindowManager(error));
}

Environment Desktop::environment() const {
    Environment env;
    if (const char* path = std::getenv("PATH"))
        env["PATH"] = path;
    env["DISPLAY"] = display_;
    env["HOME"] = home();
    env["XDG_RUNTIME_DIR"] = runtimeDir();
    env["XDG_CONFIG_HOME"] = home() + "/.config";
    env["XDG_CACHE_HOME"] = home() + "/.cache";
    env["XDG_DATA_HOME"] = home() + "/.local/share";
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + dir_ + "/bus";
    env["LANG"] = "C.UTF-8";
    if (config_.server == DesktopConfig::Server::xorgDummy) {
        std::string scales;
        for (const auto& m : monitors_)
            scales += (scales.empty() ? "" : ";") + m.name + "=" + std::to_string(m.scale);
        env["QT_SCREEN_SCALE_FACTORS"] = scales;
    }
    return env;
}

bool Desktop::startServer(std::string* error) {
    std::vector<std::string> argv;
    if (config_.server == DesktopConfig::Server::xvfb) {
        argv = {"Xvfb",
                "-screen",
                "0",
                std::to_string(config_.width) + "x" + std::to_string(config_.height) + "x" +
                    std::to_string(config_.depth),
                "-nolisten",
                "tcp",
                "-noreset",
                "-displayfd",
                "3"};
    } else {
        // One screen 3840 pixels wide; the two monitors are cut out of it with xrandr.
        argv = {
            "Xorg",      "-config", KARVO_E2E_XORG_CONF, "-logfile", dir_ + "/xorg.log", "-noreset",
            "-nolisten", "tcp",     "-displayfd",        "3"};
    }
    Environment env;
    if (const char* path = std::getenv("PATH"))
        env["PATH"] = path;
    server_ = Process::start({argv, env, {dir_ + "/server.log"}, {dir_ + "/server.log"}, 3}, error);
    if (!server_)
        return false;
    // The server writes its display number once it accepts connections.
    const auto number = server_->readLine(15000ms);
    if (!number || number->empty()) {
        *error = argv[0] + " did not start:\n" + logs();
        return false;
    }
    display_ = ":" + *number;

    if (config_.server == DesktopConfig::Server::xorgDummy) {
        Environment xenv = env;
        xenv["DISPLAY"] = display_;
        const std::vector<std::vector<std::string>> steps = {
            {"xrandr", "--fb", "3840x1200"},
            {"xrandr", "--setmonitor", "L", "1920/508x1200/317+0+0", "DUMMY0"},
            {"xrandr", "--setmonitor", "R", "1920/508x1080/286+1920+0", "none"},
        };
        for (const auto& step : steps) {
            const RunResult r = runCommand(step, xenv, dir_);
            if (r.exitCode != 0) {
                *error = "xrandr failed: " + r.err;
                return false;
            }
        }
    }

    XClient x(display_);
    if (!x.ok()) {
        *error = "cannot connect to " + display_;
        return false;
    }
    const auto found = x.monitors();
    bool same = found.size() == monitors_.size();
    for (size_t i = 0; same && i < found.size(); ++i)
        same = found[i].name == monitors_[i].name && found[i].rect == monitors_[i].rect;
    if (!same) {
        *error = "the X server's monitors are not the ones set up";
        return false;
    }
    return true;
}

bool Desktop::startBus(std::string* error) {
    const std::string socket = dir_ + "/bus";
    bus_ = Process::start(
        {{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket},
         environment(),
         {dir_ + "/bus.log"},
         {dir_ + "/bus.log"},
         -1},
        error);
    if (!bus_)
        return false;
    if (!waitUntil([&] { return fileExists(socket); }, 5000ms)) {
        *error = "the session bus did not start: " + readFile(dir_ + "/bus.log");
        return false;
    }
    return true;
}

bool Desktop::startWindowManager(std::string* error) {
    writeFile(dir_ + "/openbox-rc.xml", openboxRc);
    windowManager_ =
        Process::start({{"openbox", "--config-file", dir_ + "/openbox-rc.xml", "--sm-disable"},
                        environment(),
                        {dir_ + "/openbox.log"},
                        {dir_ + "/openbox.log"},
                        -1},
                       error);
    if (!windowManager_)
        return false;
    XClient x(display_);
    if (!waitUntil([&] { return x.hasWindowManager(); }, 10000ms) ||
        !x.windowManagerManagesWindows(10000)) {
        *error = "openbox did not take over the screen:\n" + logs();
        return false;
    }
    return true;
}

std::string Desktop::logs() const {
    auto tail = [](const std::string& text) {
        return text.size() > 3000 ? "..." + text.substr(text.size() - 3000) : text;
    };
    std::string s;
    for (const char* f : {"/server.log", "/xorg.log", "/openbox.log", "/bus.log"}) {
        const std::string path = dir_ + f;
        if (fileExists(path))
            s += std::string("--- ") + (f + 1) + "\n" + tail(readFile(path)) + "\n";
    }
    return s;
}

} // namespace karvo::e2e
