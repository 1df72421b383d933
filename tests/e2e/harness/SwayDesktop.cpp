// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/SwayDesktop.h"

#include "harness/Pattern.h"
#include "harness/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo::e2e {
namespace {

// Who runs the compositor when the test runs as root.
constexpr const char* compositorUser = "nobody";

// The effective user decides whether setpriv is required, whether sway's folder changes hands and
// how sway is launched.
bool isRoot() {
    return geteuid() == 0;
}

// Children get only the variables put in their map, so PATH has to be passed on explicitly, with a
// usual default when the runner has none.
std::string basePath() {
    if (const char* path = std::getenv("PATH"))
        return path;
    return "/usr/local/bin:/usr/bin:/bin";
}

// Where Debian and others keep the portal programs.
std::string libexecProgram(const std::string& name) {
    // These folders are not normally on PATH, so findProgram() would miss them. The first folder
    // that has the file wins; an empty result means neither does.
    for (const char* dir : {"/usr/libexec/", "/usr/lib/"})
        if (fileExists(dir + name))
            return dir + name;
    return {};
}

// Keep in step with the table in startPortals(), which launches these same programs.
constexpr const char* portalPrograms[] = {"xdg-permission-store", "xdg-desktop-portal-wlr",
                                          "xdg-desktop-portal-gtk", "xdg-desktop-portal"};

} // namespace

// Starts nothing, so a test can ask missingPrerequisite() and skip before start() makes any file
// or process.
SwayDesktop::SwayDesktop(SwayConfig config) : config_(std::move(config)) {}

// Takes the desktop down in reverse: portals, bus, compositor, then the folder. The folder goes
// last because the processes keep their sockets in it, and their stderr logs there are read for
// sanitizer reports once they have ended.
SwayDesktop::~SwayDesktop() {
    // Ends the last one started first, so the portal goes before its backends and they go before
    // pipewire.
    while (!portals_.empty())
        portals_.pop_back();
    // Only after the portals have ended, so that none of them still writes the shared screenshot
    // file when another desktop gets the lock.
    if (portalLock_ >= 0)
        close(portalLock_); // lets the next test's portals in
    bus_.reset();
    compositor_.reset();
    if (!dir_.empty() && !keep_) {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

// Names the first thing missing. Call it before start(): startCompositor() relies on the user
// looked up here.
std::string SwayDesktop::missingPrerequisite() const {
    std::vector<std::string> programs = {"sway", "swaymsg", "swaybg", "dbus-daemon"};
    if (isRoot())
        programs.push_back("setpriv");
    for (const auto& p : programs)
        if (findProgram(p).empty())
            return p + " is not installed (scripts/deps.sh --test installs it)";
    // The portal programs are looked up with libexecProgram(), exactly as startPortals() will find
    // them.
    if (config_.portals) {
        if (findProgram("pipewire").empty() || findProgram("dbus-send").empty())
            return "pipewire or dbus-send is not installed (scripts/deps.sh --test installs it)";
        for (const char* p : portalPrograms)
            if (libexecProgram(p).empty())
                return std::string(p) + " is not installed (scripts/deps.sh --test installs it)";
    }
    if (isRoot() && !getpwnam(compositorUser))
        return std::string("there is no user ") + compositorUser + " to run sway as";
    return {};
}

// Both the painting of the PNG files and the check of the screen use this function, so they agree
// by construction. Pixel (10, 5) of an output placed at (1280, 0) gets pattern::root(1290, 5).
std::uint32_t SwayDesktop::wallpaper(const SwayOutput& output, int x, int y) {
    // Offset by the output's place, so that pixels from the wrong output never match.
    return pattern::root(x + output.logical.x(), y + output.logical.y());
}

bool SwayDesktop::start(std::string* error) {
    dir_ = makeSessionFolder(error);
    if (dir_.empty())
        return false;
    // The compositor's user reads the configuration and the wallpapers.
    chmod(dir_.c_str(), 0755);
    // The order matters: startCompositor() finds the Wayland socket that environment() then hands
    // to the bus and the portals. The first failure stops the chain, and what already runs stays
    // up until the object goes.
    return startCompositor(error) && startBus(error) && (!config_.portals || startPortals(error));
}

// Valid for clients only once startCompositor() has set waylandDisplay_. That is a full path
// because the socket lies in sway's own folder, not in this environment's XDG_RUNTIME_DIR.
Environment SwayDesktop::environment() const {
    Environment env = sessionEnvironment(dir_);
    env["PATH"] = basePath();
    env["WAYLAND_DISPLAY"] = waylandDisplay_;
    env["XDG_SESSION_TYPE"] = "wayland";
    env["XDG_CURRENT_DESKTOP"] = "sway";
    env["SWAYSOCK"] = dir_ + "/sway/ipc.sock";
    return env;
}

// Paints the wallpapers and writes the configuration, starts sway, waits for its IPC socket, adds
// the remaining outputs, then checks the layout and the pixels on screen. Returning true means the
// desktop can be used at once.
bool SwayDesktop::startCompositor(std::string* error) {
    const std::string swayDir = dir_ + "/sway";
    // sway's HOME and runtime folder. With mode 0700 only its owner gets in, so under root it must
    // be handed to the user sway will run as.
    mkdir(swayDir.c_str(), 0700);
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (isRoot()) {
        const passwd* pw = getpwnam(compositorUser);
        uid = pw->pw_uid;
        gid = pw->pw_gid;
        if (chown(swayDir.c_str(), uid, gid) != 0) {
            *error = "cannot hand " + swayDir + " to " + compositorUser;
            return false;
        }
    }

    // No borders, no focus changes from pointer movement, and no X server beside the Wayland one.
    std::string config = "default_border none\nfocus_follows_mouse no\nxwayland disable\n";
    for (const auto& o : config_.outputs) {
        // Painted in device pixels: a 640x360 logical output at scale 2 gets a 1280x720 image, so
        // "stretch" maps image pixels to output pixels one to one.
        const QSize px = o.pixelSize();
        const std::string wallpaperFile = dir_ + "/" + o.name + ".png";
        QImage image(px, QImage::Format_RGB32);
        for (int y = 0; y < px.height(); ++y) {
            // Format_RGB32 holds 32 bits a pixel with the top byte set to 0xff, while wallpaper()
            // leaves that byte zero.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < px.width(); ++x)
                line[x] = 0xff000000u | wallpaper(o, x, y);
        }
        // PNG is lossless, so the later check can compare exact colours; the quality value affects
        // only compression.
        if (!image.save(QString::fromStdString(wallpaperFile), "PNG", 10)) {
            *error = "cannot write " + wallpaperFile;
            return false;
        }
        // Set explicitly, since the umask may have taken away the read permission that sway's user
        // needs.
        chmod(wallpaperFile.c_str(), 0644);
        // Mode is in pixels but position is in layout coordinates, giving for example "mode
        // 1280x720 position 0 0 scale 2".
        config += "output " + o.name + " mode " + std::to_string(px.width()) + "x" +
                  std::to_string(px.height()) + " position " + std::to_string(o.logical.x()) + " " +
                  std::to_string(o.logical.y()) + " scale " + std::to_string(o.scale) + " bg " +
                  wallpaperFile + " stretch\n";
    }
    const std::string configFile = dir_ + "/sway.conf";
    writeFile(configFile, config);
    chmod(configFile.c_str(), 0644);

    // Not environment(): sway lives in its own folder, which the user it runs as can write to, and
    // gets no session bus address.
    Environment env;
    env["PATH"] = basePath();
    env["HOME"] = swayDir;
    env["XDG_RUNTIME_DIR"] = swayDir;
    // Fixes the IPC socket's path in advance; swaymsg() and environment() build the same one.
    env["SWAYSOCK"] = swayDir + "/ipc.sock";
    // Headless outputs and the pixman software renderer need neither a screen nor a GPU.
    env["WLR_BACKENDS"] = "headless";
    env["WLR_LIBINPUT_NO_DEVICES"] = "1";
    env["WLR_RENDERER"] = "pixman";
    env["LANG"] = "C.UTF-8";
    std::vector<std::string> argv = {"sway", "--config", configFile};
    // setpriv drops to the other user and then executes sway in the same process, so compositor_
    // still follows sway itself.
    if (isRoot())
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(uid),
                                   "--regid=" + std::to_string(gid), "--clear-groups", "--"});
    compositor_ =
        Process::start({argv, env, {dir_ + "/sway.log"}, {dir_ + "/sway.log"}, -1}, error);
    if (!compositor_)
        return false;

    // Ready once it answers on its socket; the Wayland socket is there by then.
    std::string why;
    if (!waitUntil(
            [&] {
                // An exit ends the wait at once instead of using up the deadline; the second
                // running() check then tells that from success. Looking for the socket file first
                // avoids launching swaymsg while there is nothing to talk to.
                return !compositor_->running() ||
                       (fileExists(swayDir + "/ipc.sock") && swaymsg({"-t", "get_version"}));
            },
            30s, 10ms) ||
        !compositor_->running()) {
        *error = "sway did not start:\n" + logs();
        return false;
    }
    for (const auto& entry : std::filesystem::directory_iterator(swayDir)) {
        const std::string name = entry.path().filename().string();
        // Accepts "wayland-1" but not its lock file "wayland-1.lock", which has a dot.
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
            waylandDisplay_ = entry.path().string();
    }
    if (waylandDisplay_.empty()) {
        *error = "sway made no Wayland socket in " + swayDir;
        return false;
    }
    // The first output comes with the backend, the others on request.
    for (size_t i = 1; i < config_.outputs.size(); ++i)
        if (!swaymsg({"create_output"})) {
            *error = "swaymsg create_output failed:\n" + logs();
            return false;
        }
    // Polled because new outputs may take a moment to settle; `why` ends up holding the last
    // reply, for the message.
    if (!waitUntil([&] { return outputsAsConfigured(&why); }, 30s, 10ms)) {
        *error = "sway's outputs are not the ones set up: " + why;
        return false;
    }
    // The wallpaper client draws a moment later: wait until every output shows it.
    for (const auto& o : config_.outputs) {
        const bool shown = waitUntil(
            [&] {
                // Each try runs the grab tool anew. A failed grab gives a null image, whose size
                // differs from the output's, and so counts as not shown yet.
                const QImage shot = grab(o);
                if (shot.size() != o.pixelSize())
                    return false;
                // A sparse grid is enough and keeps polling quick: on 1280x720 it reads 103 rows
                // of 256 pixels, 26368 instead of 921600. The mask drops the top byte, which
                // wallpaper() leaves zero.
                for (int y = 0; y < shot.height(); y += 7)
                    for (int x = 0; x < shot.width(); x += 5)
                        if ((shot.pixel(x, y) & 0xffffff) != wallpaper(o, x, y))
                            return false;
                return true;
            },
            30s, 20ms);
        if (!shown) {
            *error = "the wallpaper did not appear on " + o.name + ":\n" + logs();
            return false;
        }
    }
    return true;
}

// Compares sway's own account of its outputs with the configuration. On a mismatch `why` holds the
// raw JSON.
bool SwayDesktop::outputsAsConfigured(std::string* why) {
    std::string out;
    if (!swaymsg({"-t", "get_outputs", "--raw"}, &out)) {
        *why = "get_outputs failed";
        return false;
    }
    const QJsonArray outputs = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
    *why = out;
    // An output too many is a mismatch as well, and a reply that does not parse counts as no
    // outputs.
    if (static_cast<size_t>(outputs.size()) != config_.outputs.size())
        return false;
    for (const auto& o : config_.outputs) {
        // Matched by name, so the order in which sway lists them does not matter.
        bool found = false;
        for (const auto& v : outputs) {
            const QJsonObject j = v.toObject();
            const QJsonObject rect = j.value(QStringLiteral("rect")).toObject();
            const QRect r(rect.value(QStringLiteral("x")).toInt(),
                          rect.value(QStringLiteral("y")).toInt(),
                          rect.value(QStringLiteral("width")).toInt(),
                          rect.value(QStringLiteral("height")).toInt());
            // sway reports the rectangle in layout coordinates, hence the comparison with
            // `logical` rather than pixelSize(). The scales are whole numbers, so comparing them
            // as doubles is exact.
            found = found || (j.value(QStringLiteral("name")).toString().toStdString() == o.name &&
                              j.value(QStringLiteral("active")).toBool() && r == o.logical &&
                              j.value(QStringLiteral("scale")).toDouble() == o.scale);
        }
        if (!found)
            return false;
    }
    return true;
}

bool SwayDesktop::startBus(std::string* error) {
    // A bus that starts no services of its own: what answers on it, the test started.
    bus_ = startSessionBus(dir_, environment(), error, false);
    return bus_ != nullptr;
}

// Asks the bus daemon itself, which answers without starting the service. A failed or timed-out
// call counts as "no owner yet", which suits polling.
bool SwayDesktop::hasOwner(const std::string& busName) {
    const RunResult r = runCommand({"dbus-send", "--session", "--print-reply",
                                    "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.NameHasOwner", "string:" + busName},
                                   environment(), dir_, 10s);
    return r.exitCode == 0 && r.out.find("boolean true") != std::string::npos;
}

// Takes the machine-wide lock, then starts pipewire, the permission store, the two backends and
// the portal, each only after the one before it is ready.
bool SwayDesktop::startPortals(std::string* error) {
    // The wlr backend writes every screenshot to one fixed file under /tmp: two such desktops
    // at once, in this suite or another one on the machine, would read each other's. One at
    // a time, then, by a lock that goes with the desktop.
    portalLock_ = open("/tmp/karvo-e2e-screenshot-portal.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // LOCK_NB makes each try return at once, so that waitUntil() can enforce the deadline; a
    // blocking flock() could wait forever.
    if (portalLock_ < 0 ||
        !waitUntil([&] { return flock(portalLock_, LOCK_EX | LOCK_NB) == 0; }, 90s, 50ms)) {
        *error = "another test's screenshot portal kept /tmp/karvo-e2e-screenshot-portal.lock";
        return false;
    }
    // Each waits for what it needs: the wlr backend exits without pipewire, and the portal
    // looks for its backends when it starts. The deadlines are failure bounds only: under a
    // loaded machine these programs take seconds to come up.
    auto start = [&](const std::string& program, const std::string& log) -> Process* {
        // A failed start leaves a null entry, which the callers see as a null pointer. Growing the
        // vector moves the owning pointers, not the processes, so pointers returned earlier stay
        // valid.
        portals_.push_back(Process::start(
            {{program}, environment(), {dir_ + "/" + log}, {dir_ + "/" + log}, -1}, error));
        return portals_.back().get();
    };
    Process* pipewire = start(findProgram("pipewire"), "pipewire.log");
    if (!pipewire)
        return false;
    // pipewire makes its socket in XDG_RUNTIME_DIR, which environment() sets to runtimeDir(); the
    // file serves as the sign that it is ready.
    if (!waitUntil([&] { return !pipewire->running() || fileExists(runtimeDir() + "/pipewire-0"); },
                   60s, 20ms) ||
        !pipewire->running()) {
        *error = "pipewire did not start:\n" + logs();
        return false;
    }
    // Each program with the bus name that shows it is ready. The order is the start order, so
    // xdg-desktop-portal must stay last, after its backends.
    const std::pair<const char*, const char*> named[] = {
        {"xdg-permission-store", "org.freedesktop.impl.portal.PermissionStore"},
        {"xdg-desktop-portal-wlr", "org.freedesktop.impl.portal.desktop.wlr"},
        {"xdg-desktop-portal-gtk", "org.freedesktop.impl.portal.desktop.gtk"},
        {"xdg-desktop-portal", "org.freedesktop.portal.Desktop"}};
    for (const auto& [program, busName] : named) {
        Process* p = start(libexecProgram(program), std::string(program) + ".log");
        if (!p)
            return false;
        // A plain local for the lambda below, as structured bindings cannot be captured portably
        // before C++20.
        const std::string name = busName;
        // A program that exits early fails at once, with its log, instead of after the full
        // minute.
        if (!waitUntil([&] { return !p->running() || hasOwner(name); }, 60s, 20ms) ||
            !p->running()) {
            *error = std::string(program) + " did not take " + name + ":\n" + logs();
            return false;
        }
    }
    return true;
}

// Names the socket explicitly, so it can only reach this desktop's sway. `out` is filled even when
// the command fails.
bool SwayDesktop::swaymsg(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv = {"swaymsg", "--socket", dir_ + "/sway/ipc.sock"};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = runCommand(argv, environment(), dir_);
    if (out)
        *out = r.out;
    return r.exitCode == 0;
}

// Walks sway's layout tree from the root. The result is empty when there are no windows, but also
// when swaymsg fails.
std::vector<SwayWindow> SwayDesktop::windows() {
    std::vector<SwayWindow> found;
    std::string out;
    if (!swaymsg({"-t", "get_tree", "--raw"}, &out))
        return found;
    // Outputs hold workspaces, which hold windows (tiled, floating and full-screen alike).
    std::function<void(const QJsonObject&, const std::string&)> walk =
        [&](const QJsonObject& node, const std::string& output) {
            const QString type = node.value(QStringLiteral("type")).toString();
            // An output node's name is passed down to everything below it, so a window learns its
            // output however deeply it is nested.
            const std::string here =
                type == QLatin1String("output")
                    ? node.value(QStringLiteral("name")).toString().toStdString()
                    : output;
            // Containers that only group others have no pid: they are not listed, but their
            // children are still visited below.
            if ((type == QLatin1String("con") || type == QLatin1String("floating_con")) &&
                node.contains(QStringLiteral("pid"))) {
                const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
                // The values follow the order of SwayWindow's fields; a missing or null name or
                // app_id becomes an empty string.
                found.push_back({node.value(QStringLiteral("name")).toString().toStdString(),
                                 node.value(QStringLiteral("app_id")).toString().toStdString(),
                                 here,
                                 QRect(r.value(QStringLiteral("x")).toInt(),
                                       r.value(QStringLiteral("y")).toInt(),
                                       r.value(QStringLiteral("width")).toInt(),
                                       r.value(QStringLiteral("height")).toInt()),
                                 node.value(QStringLiteral("fullscreen_mode")).toInt() != 0,
                                 node.value(QStringLiteral("focused")).toBool(),
                                 node.value(QStringLiteral("visible")).toBool()});
            }
            // sway keeps floating windows in a list apart from tiled ones, so both must be walked.
            // A missing key reads as an empty array.
            for (const char* key : {"nodes", "floating_nodes"})
                for (const auto& child : node.value(QLatin1String(key)).toArray())
                    walk(child.toObject(), here);
        };
    walk(QJsonDocument::fromJson(QByteArray::fromStdString(out)).object(), {});
    return found;
}

// Runs the helper program whose path is the KARVO_E2E_WAYLAND_GRAB macro and loads the PNG it
// writes. Returns a null image when the helper fails or the file cannot be read.
QImage SwayDesktop::grab(const SwayOutput& output) {
    const std::string file = dir_ + "/grab-" + output.name + ".png";
    // Removes the previous grab, so that an old picture can never pass for a new one.
    std::filesystem::remove(file);
    if (runCommand({KARVO_E2E_WAYLAND_GRAB, output.name, file}, environment(), dir_, 10s)
            .exitCode != 0)
        return {};
    // One fixed format, whatever the PNG holds, so callers can compare pixels directly.
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

// These names must match the log files given to the processes at start; the portals' logs are the
// program name plus ".log".
std::string SwayDesktop::logs() const {
    return logTails(dir_, {"sway.log", "bus.log", "pipewire.log", "xdg-permission-store.log",
                           "xdg-desktop-portal-wlr.log", "xdg-desktop-portal-gtk.log",
                           "xdg-desktop-portal.log"});
}

} // namespace karvo::e2e
