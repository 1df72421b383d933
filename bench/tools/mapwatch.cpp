// Times a capture request from outside: watches the root window for the MapNotify of the first
// "Karvo Capture" window, and prints the milliseconds from the request to that map.
//
//   mapwatch --socket PATH [--request LINE]   write LINE (default "capture normal") to the
//                                             running instance's socket, as a forwarder would
//   mapwatch -- COMMAND [ARGS...]              start COMMAND (a forwarding `karvo capture`)
//   --count N                                   also wait for the Nth overlay (one per monitor)
//
// Output, one "key value" per line: map_ms (request or process start to the first map),
// with --count last_map_ms, and with a command exit_ms and exit_code of that process.

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

bool sendRequest(const std::string& path, const std::string& line) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    const std::string request = line + "\n";
    const bool ok =
        write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    close(fd); // the instance answers; nobody needs to wait for it here
    return ok;
}

std::string windowName(xcb_connection_t* c, xcb_window_t w) {
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::string name;
    if (r && r->format == 8)
        name.assign(static_cast<const char*>(xcb_get_property_value(r)),
                    static_cast<size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return name;
}

int usage() {
    std::fprintf(stderr,
                 "usage: mapwatch --socket PATH [--request LINE] | mapwatch -- COMMAND...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string socketPath;
    std::string request = "capture normal";
    std::vector<char*> command;
    int count = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--count" && i + 1 < argc) {
            count = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else if (a == "--request" && i + 1 < argc) {
            request = argv[++i];
        } else if (a == "--") {
            for (++i; i < argc; ++i)
                command.push_back(argv[i]);
        } else {
            return usage();
        }
    }
    if (socketPath.empty() == command.empty())
        return usage();
    command.push_back(nullptr);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "mapwatch: cannot connect to the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // selection active

    pid_t child = -1;
    const double start = nowMs();
    if (!socketPath.empty()) {
        if (!sendRequest(socketPath, request)) {
            std::fprintf(stderr, "mapwatch: cannot reach %s: %s\n", socketPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
    } else if (posix_spawnp(&child, command[0], nullptr, nullptr, command.data(), environ) != 0) {
        std::fprintf(stderr, "mapwatch: cannot start %s\n", command[0]);
        return 1;
    }

    double mapped = -1;
    double lastMapped = -1;
    int maps = 0;
    double exited = -1;
    int exitCode = -1;
    const int xfd = xcb_get_file_descriptor(c);
    const double deadline = start + 10000;
    while (nowMs() < deadline && (maps < count || (child > 0 && exited < 0))) {
        if (child > 0 && exited < 0) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                exited = nowMs();
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const double t = nowMs();
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && maps < count) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (windowName(c, m->window) == "Karvo Capture") {
                    if (++maps == 1)
                        mapped = t;
                    lastMapped = t;
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            break;
        pollfd pfd{xfd, POLLIN, 0};
        poll(&pfd, 1, 1);
    }
    if (maps < count) {
        std::fprintf(stderr, "mapwatch: %d of %d overlays mapped within 10 s\n", maps, count);
        return 1;
    }
    std::printf("map_ms %.2f\n", mapped - start);
    if (count > 1)
        std::printf("last_map_ms %.2f\n", lastMapped - start);
    if (child > 0)
        std::printf("exit_ms %.2f\nexit_code %d\n", exited - start, exitCode);
    xcb_disconnect(c);
    return 0;
}
