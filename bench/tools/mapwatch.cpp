// SPDX-License-Identifier: GPL-3.0-or-later
// Times a capture request from outside: watches the root window for the MapNotify of the first
// "Karvo Capture" window, and prints the milliseconds from the request to that map.
//
//   mapwatch --socket PATH [--request LINE]   write LINE (default "capture normal") to the
//                                             running instance's socket, as a forwarder would
//   mapwatch -- COMMAND [ARGS...]              start COMMAND (a forwarding `karvo capture`)
//   mapwatch --keyup KEYCODE                   release that X key (XTEST), the last key of
//                                             a global shortcut held down beforehand
//   --count N                                   also wait for the Nth overlay (one per monitor)
//   --drag X0,Y0,X1,Y1                          then drag a selection over the first overlay with
//                                               XTEST (root pixels) and time from the release
//   mapwatch --wallpaper                        paint a photo-like root background (gradient
//                                               with grain) for the encoder to work on, and exit
//
// Output, one "key value" per line: map_ms (request or process start to the first map),
// with --count last_map_ms, and with a command exit_ms and exit_code of that process. With
// --drag: unmapped_ms (release to the last overlay unmapped) and png_ms (release to the
// clipboard owned by a client that offers image/png).

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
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
                 "usage: mapwatch [--count N] [--drag X0,Y0,X1,Y1] (--socket PATH "
                 "[--request LINE] | -- COMMAND... | --keyup KEYCODE) | mapwatch --wallpaper\n");
    return 2;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A gradient with a little grain on every pixel, as a photo wallpaper: the encoder finds few
// long matches in it, which is the slow case for a copy of the whole screen.
int paintWallpaper(xcb_connection_t* c) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = screen->width_in_pixels;
    const int h = screen->height_in_pixels;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, static_cast<uint16_t>(w),
                      static_cast<uint16_t>(h));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // Rows in requests well under the core protocol's limit.
    const uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
    const int rowsPerPut = std::max(1, static_cast<int>(std::min<uint32_t>(maxBytes, 1u << 20) /
                                                        (static_cast<uint32_t>(w) * 4)));
    std::vector<uint32_t> rows;
    uint32_t seed = 42;
    for (int y0 = 0; y0 < h; y0 += rowsPerPut) {
        const int n = std::min(rowsPerPut, h - y0);
        rows.resize(static_cast<size_t>(w) * static_cast<size_t>(n));
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t grain = (seed >> 24) % 6;
                const uint32_t r = 40 + static_cast<uint32_t>(x * 80 / w) + grain;
                const uint32_t g = 70 + static_cast<uint32_t>((y0 + y) * 90 / h) + grain;
                const uint32_t b = 150 + grain;
                rows[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    (r << 16) | (g << 8) | b;
            }
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(w),
                      static_cast<uint16_t>(n), 0, static_cast<int16_t>(y0), 0, screen->root_depth,
                      static_cast<uint32_t>(rows.size() * 4),
                      reinterpret_cast<const uint8_t*>(rows.data()));
    }
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_free_pixmap(c, pixmap);
    xcb_free_gc(c, gc);
    sync(c);
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok ? 0 : 1;
}

void fake(xcb_connection_t* c, uint8_t type, uint8_t detail, xcb_window_t root, int x, int y) {
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
}

// True when the clipboard's owner lists image/png among its targets.
// Other events that arrive meanwhile go to `other`.
bool offersPng(xcb_connection_t* c, xcb_window_t requestor, xcb_atom_t clipboard,
               xcb_atom_t targets, xcb_atom_t png, double deadline,
               const std::function<void(const xcb_generic_event_t*, double)>& other) {
    const xcb_atom_t property = atom(c, "MAPWATCH_TARGETS");
    xcb_convert_selection(c, requestor, clipboard, targets, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    while (nowMs() < deadline) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&pfd, 1, 1);
            continue;
        }
        const bool notify = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        const bool answered =
            notify && reinterpret_cast<xcb_selection_notify_event_t*>(e)->property != 0;
        if (!notify)
            other(e, nowMs());
        std::free(e);
        if (!notify)
            continue;
        if (!answered)
            return false;
        auto* r = xcb_get_property_reply(
            c, xcb_get_property(c, 1, requestor, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
        bool found = false;
        if (r && r->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r) / 4;
            found = std::find(atoms, atoms + n, png) != atoms + n;
        }
        std::free(r);
        return found;
    }
    return false;
}

// Drags from (x0, y0) to (x1, y1) and times from the release to the overlays' unmap and to
// image/png on the clipboard. `overlays` are the mapped overlay windows.
int dragAndTime(xcb_connection_t* c, xcb_window_t root, std::vector<xcb_window_t> overlays, int x0,
                int y0, int x1, int y1) {
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t png = atom(c, "image/png");
    const auto* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!fixes || !fixes->present) {
        std::fprintf(stderr, "mapwatch: no XFIXES\n");
        return 1;
    }
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    const xcb_window_t requestor = xcb_generate_id(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor, root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    xcb_xfixes_select_selection_input(c, requestor, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // The first overlay takes the focus a moment after its map, and the pointer with it; the
    // figure starts at the release, so waiting here costs nothing.
    for (const double until = nowMs() + 5000; nowMs() < until;) {
        auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const bool ours =
            focus && std::find(overlays.begin(), overlays.end(), focus->focus) != overlays.end();
        std::free(focus);
        if (ours)
            break;
        usleep(5 * 1000);
    }
    usleep(200 * 1000);
    fake(c, XCB_MOTION_NOTIFY, 0, root, x0, y0);
    fake(c, XCB_BUTTON_PRESS, 1, root, 0, 0);
    for (int i = 1; i <= 10; ++i)
        fake(c, XCB_MOTION_NOTIFY, 0, root, x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10);
    sync(c);
    usleep(50 * 1000);
    const double release = nowMs();
    fake(c, XCB_BUTTON_RELEASE, 1, root, 0, 0);
    xcb_flush(c);

    double unmapped = -1;
    double offered = -1;
    const double deadline = release + 10000;
    const uint8_t ownerEvent = fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    auto overlayGone = [&](const xcb_generic_event_t* e, double t) {
        const uint8_t type = e->response_type & 0x7f;
        xcb_window_t gone = XCB_NONE;
        if (type == XCB_UNMAP_NOTIFY)
            gone = reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window;
        else if (type == XCB_DESTROY_NOTIFY)
            gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window;
        if (gone == XCB_NONE)
            return;
        overlays.erase(std::remove(overlays.begin(), overlays.end(), gone), overlays.end());
        if (overlays.empty() && unmapped < 0)
            unmapped = t;
    };
    while (nowMs() < deadline && (unmapped < 0 || offered < 0)) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const double t = nowMs();
            overlayGone(e, t);
            const bool owned =
                (e->response_type & 0x7f) == ownerEvent &&
                reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(e)->owner != XCB_NONE;
            std::free(e);
            // Karvo clears the clipboard before it offers the PNG: only an owner that lists
            // image/png counts.
            if (owned && offered < 0 &&
                offersPng(c, requestor, clipboard, targets, png, deadline, overlayGone))
                offered = t;
        }
        if (xcb_connection_has_error(c))
            break;
        pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&pfd, 1, 1);
    }
    if (unmapped < 0 || offered < 0) {
        std::fprintf(stderr, "mapwatch: after the release: %s within 10 s\n",
                     unmapped < 0 ? "overlays still mapped" : "no image/png offered");
        return 1;
    }
    std::printf("unmapped_ms %.2f\npng_ms %.2f\n", unmapped - release, offered - release);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string socketPath;
    std::string request = "capture normal";
    std::vector<char*> command;
    int count = 1;
    bool wallpaper = false;
    int keyup = 0;
    int drag[4] = {-1, -1, -1, -1};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--count" && i + 1 < argc) {
            count = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else if (a == "--keyup" && i + 1 < argc) {
            keyup = std::atoi(argv[++i]);
        } else if (a == "--request" && i + 1 < argc) {
            request = argv[++i];
        } else if (a == "--drag" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &drag[0], &drag[1], &drag[2], &drag[3]) != 4)
                return usage();
        } else if (a == "--wallpaper") {
            wallpaper = true;
        } else if (a == "--") {
            for (++i; i < argc; ++i)
                command.push_back(argv[i]);
        } else {
            return usage();
        }
    }
    if (!wallpaper && int{!socketPath.empty()} + int{!command.empty()} + int{keyup > 0} != 1)
        return usage();
    command.push_back(nullptr);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "mapwatch: cannot connect to the X server\n");
        return 1;
    }
    if (wallpaper)
        return paintWallpaper(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // selection active

    pid_t child = -1;
    const double start = nowMs();
    if (keyup > 0) {
        xcb_test_fake_input(c, XCB_KEY_RELEASE, static_cast<uint8_t>(keyup), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    } else if (!socketPath.empty()) {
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
    std::vector<xcb_window_t> overlays;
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
                    overlays.push_back(m->window);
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
    int rc = 0;
    if (drag[0] >= 0)
        rc = dragAndTime(c, root, overlays, drag[0], drag[1], drag[2], drag[3]);
    xcb_disconnect(c);
    return rc;
}
