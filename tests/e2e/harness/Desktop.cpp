// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/Desktop.h"

#include "harness/Session.h"
#include "harness/XClient.h"

#include <cstdlib>
#include <filesystem>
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

// Adds only what departs from the default screen, so the plain one is just Xvfb, while 1280 by 720
// at depth 16 under openbox gives Xvfb1280x720Depth16Openbox. desktopName uses this as a
// GoogleTest parameter name, which has to be unique and free of spaces and punctuation.
std::string DesktopConfig::label() const {
    std::string s = server == Server::xvfb ? "Xvfb" : "XorgTwoMonitors";
    if (server == Server::xvfb && (width != 1920 || height != 1080))
        s += std::to_string(width) + "x" + std::to_string(height);
    if (server == Server::xvfb && depth != 24)
        s += "Depth" + std::to_string(depth);
    if (server == Server::xvfb && xScreens != 1)
        s += std::to_string(xScreens) + "XScreens";
    if (windowManager)
        s += "Openbox";
    return s;
}

void PrintTo(const DesktopConfig& config, std::ostream* os) {
    *os << config.label();
}

// Only writes down the expected monitors; nothing runs until start(). startServer compares this
// list with the server's own by index, so the order counts too.
Desktop::Desktop(DesktopConfig config) : config_(config) {
    if (config_.server == DesktopConfig::Server::xvfb) {
        monitors_.push_back({"screen", QRect(0, 0, config_.width, config_.height), 1});
    } else {
        monitors_.push_back({"L", QRect(0, 0, 1920, 1200), 1});
        monitors_.push_back({"R", QRect(1920, 0, 1920, 1080), 2});
    }
}

Desktop::~Desktop() {
    // Clients go before the server they are connected to, and all three before the folder that
    // holds their logs and the bus socket.
    windowManager_.reset();
    bus_.reset();
    server_.reset();
    if (!dir_.empty() && !keep_) {
        std::error_code ec;
        // The error_code overload reports a file it cannot remove instead of throwing, which
        // matters in a destructor.
        std::filesystem::remove_all(dir_, ec);
    }
}

// Names the first thing missing, in the order tested, so a second gap shows only after the first
// is filled.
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

// The order matters: the bus and openbox get environment(), whose DISPLAY is set by startServer,
// and && stops at the first failure. What had started by then is ended by the destructor.
bool Desktop::start(std::string* error) {
    dir_ = makeSessionFolder(error);
    if (dir_.empty())
        return false;
    return startServer(error) && startBus(error) &&
           (!config_.windowManager || startWindowManager(error));
}

Environment Desktop::environment() const {
    Environment env = sessionEnvironment(dir_);
    if (const char* path = std::getenv("PATH"))
        env["PATH"] = path;
    env["DISPLAY"] = display_;
    if (config_.server == DesktopConfig::Server::xorgDummy) {
        std::string scales;
        for (const auto& m : monitors_)
            scales += (scales.empty() ? "" : ";") + m.name + "=" + std::to_string(m.scale);
        // For the two monitors this is L=1;R=2, so that Qt programs scale each by its name.
        env["QT_SCREEN_SCALE_FACTORS"] = scales;
    }
    return env;
}

bool Desktop::startServer(std::string* error) {
    std::vector<std::string> argv;
    if (config_.server == DesktopConfig::Server::xvfb) {
        // The -displayfd 3 argument lets the server choose a free display number and write it to
        // descriptor 3, the same 3 that Process::start gets below.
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
        const std::string size = argv[3];
        // With xScreens 2 and the default size this appends -screen 1 1920x1080x24. size is a copy
        // because insert may move the elements of argv.
        for (int screen = 1; screen < config_.xScreens; ++screen)
            argv.insert(argv.end(), {"-screen", std::to_string(screen), size});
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
    const auto number = server_->readLine(30s);
    if (!number || number->empty()) {
        *error = argv[0] + " did not start:\n" + logs();
        return false;
    }
    display_ = ":" + *number;

    if (config_.server == DesktopConfig::Server::xorgDummy) {
        Environment xenv = env;
        xenv["DISPLAY"] = display_;
        // The first step sets the 3840 by 1200 area that both monitors need. R starts at x 1920,
        // and as it is 1080 high, the 120 rows below it belong to no monitor. DUMMY0 is given to
        // L, so R is made with no output of its own.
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
    // Equal sizes are settled first, so that the index fits both lists. Scale is not compared: the
    // server does not know it, and it reaches Qt through environment().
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
    bus_ = startSessionBus(dir_, environment(), error);
    return bus_ != nullptr;
}

bool Desktop::restartBus(std::string* error) {
    // The old daemon has to end before its socket path is removed and taken over by the new one.
    bus_.reset();
    // The new bus is up once its socket is there: not the old one's.
    unlink((dir_ + "/bus").c_str());
    return startBus(error);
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
    // A window manager may announce itself before it handles windows, so both are tested before a
    // test may rely on it.
    if (!waitUntil([&] { return x.hasWindowManager(); }, 30s) ||
        !x.windowManagerManagesWindows(30000)) {
        *error = "openbox did not take over the screen:\n" + logs();
        return false;
    }
    return true;
}

std::string Desktop::logs() const {
    return logTails(dir_, {"server.log", "xorg.log", "openbox.log", "bus.log"});
}

} // namespace karvo::e2e
