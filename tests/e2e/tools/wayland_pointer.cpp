// SPDX-License-Identifier: GPL-3.0-or-later
// A pointer device for the headless compositor, which has none.
//   e2e_wayland_pointer                     holds a pointer until ended, so that the seat has
//                                           one; writes a line to descriptor 3 once it exists
//   e2e_wayland_pointer drag W H X1 Y1 X2 Y2
//                                           presses the left button at (X1, Y1) of a layout
//                                           of W x H points, drags to (X2, Y2), releases
// A pressed drag needs a device of its own: the compositor's cursor commands pass no motion
// to a client while a button is down.

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::uint32_t leftButton = 0x110; // BTN_LEFT

zwlr_virtual_pointer_manager_v1* manager = nullptr;

void global(void*, wl_registry* registry, std::uint32_t id, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, id, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

const wl_registry_listener listener = {global, [](void*, wl_registry*, std::uint32_t) {}};

std::uint32_t arg(char** argv, int i) {
    return static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10));
}

} // namespace

int main(int argc, char** argv) {
    const bool drag = argc == 8 && std::strcmp(argv[1], "drag") == 0;
    if (argc != 1 && !drag) {
        std::fprintf(stderr, "usage: %s [drag W H X1 Y1 X2 Y2]\n", argv[0]);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot connect to the compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "the compositor offers no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    wl_display_roundtrip(display);
    if (!drag) {
        if (write(3, "ready\n", 6) != 6)
            return 1;
        // Until ended, or until the compositor goes.
        while (wl_display_dispatch(display) >= 0) {
        }
        return 0;
    }

    const std::uint32_t w = arg(argv, 2), h = arg(argv, 3);
    const std::uint32_t x1 = arg(argv, 4), y1 = arg(argv, 5), x2 = arg(argv, 6), y2 = arg(argv, 7);
    std::uint32_t time = 1;
    auto moveTo = [&](std::uint32_t x, std::uint32_t y) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, time++, x, y, w, h);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    };
    auto button = [&](std::uint32_t state) {
        zwlr_virtual_pointer_v1_button(pointer, time++, leftButton, state);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    };
    moveTo(x1, y1);
    button(WL_POINTER_BUTTON_STATE_PRESSED);
    for (int step = 1; step <= 8; ++step)
        moveTo(x1 + (x2 - x1) * static_cast<std::uint32_t>(step) / 8,
               y1 + (y2 - y1) * static_cast<std::uint32_t>(step) / 8);
    button(WL_POINTER_BUTTON_STATE_RELEASED);
    // The device goes with the connection.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(pointer));
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
