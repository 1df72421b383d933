// SPDX-License-Identifier: GPL-3.0-or-later
// The end-to-end tests' own desktop: paints the known pattern on the root window (so every
// monitor shows known pixels), then opens a normal, managed window with a second pattern on
// the last monitor and a dock panel along the top of the first, gives the window the focus and
// prints its window id ("0x...") on stdout. It runs until it is killed or the X server goes
// away.

#include "harness/Pattern.h"
#include "harness/PixelCodec.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace karvo::e2e;

// Everything goes over one xcb connection. main picks the screen, derives a PixelCodec from it and
// paints the root, then builds the panel and the window, setting their properties before mapping
// each one because a window manager reads them at that moment. Both patterns are rendered on the
// client by makePixmap and used as window backgrounds, so the server repaints exposed areas and no
// Expose event needs handling. The end is strictly ordered: map, wait for MapNotify, ask for the
// focus, make a round trip, print the id.
struct Rect {
    int x, y, w, h;
};

// Each call is a blocking round trip. The 0 (only_if_exists) makes the server create a name it
// does not know yet, so XCB_ATOM_NONE comes back only when there is no reply. xcb replies are
// malloc'ed, hence std::free.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

// Asks RandR for the active monitors only, in root coordinates and in the server's order, which
// decides what "first" and "last" mean in main.
std::vector<Rect> monitors(xcb_connection_t* c, xcb_screen_t* s) {
    std::vector<Rect> out;
    if (auto* r = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, s->root, 1), nullptr)) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem;
             xcb_randr_monitor_info_next(&it))
            out.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
        std::free(r);
    }
    // No reply or no monitors: the whole screen counts as one, so front() and back() in main
    // always have an element.
    if (out.empty())
        out.push_back({0, 0, s->width_in_pixels, s->height_in_pixels});
    return out;
}

// Fills a pixmap from a pixel function in strips that fit one request, in the root visual's
// own pixel layout.
template <typename F>
xcb_pixmap_t makePixmap(xcb_connection_t* c, xcb_screen_t* s, const PixelCodec& codec, int w, int h,
                        F pixel) {
    const xcb_pixmap_t pix = xcb_generate_id(c);
    xcb_create_pixmap(c, s->root_depth, pix, s->root, static_cast<uint16_t>(w),
                      static_cast<uint16_t>(h));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pix, 0, nullptr);
    // The server states its limit in 4-byte units; the 64 bytes taken off leave room for the
    // request's header. A limit of 65535 units gives 262076 bytes of pixels.
    const size_t maxBytes = static_cast<size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int stride = codec.stride(w);
    // With a stride of 7680 bytes, 262076 bytes hold 34 rows. At least one row is taken, since
    // with 0 the loop below would never advance.
    const int rows = std::max(1, static_cast<int>(maxBytes / static_cast<size_t>(stride)));
    std::vector<std::uint8_t> strip;
    for (int y0 = 0; y0 < h; y0 += rows) {
        // The last strip may be shorter: 1080 rows in strips of 34 make 31 full ones and a last
        // one of 26.
        const int n = std::min(rows, h - y0);
        // Sized afresh for each strip and zeroed, so any padding at the end of a row has a defined
        // value.
        strip.assign(static_cast<size_t>(stride) * n, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < w; ++x)
                codec.write(&strip[static_cast<size_t>(y) * stride +
                                   static_cast<size_t>(x) * codec.bytesPerPixel()],
                            codec.encode(pixel(x, y0 + y)));
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pix, gc, static_cast<uint16_t>(w),
                      static_cast<uint16_t>(n), 0, static_cast<int16_t>(y0), 0, s->root_depth,
                      static_cast<uint32_t>(strip.size()), strip.data());
    }
    xcb_free_gc(c, gc);
    return pix;
}

// A window manager following EWMH stores a window id in this root property. The request reads one
// 32-bit unit, so 4 bytes mean it is set; a missing property has length 0.
bool hasWindowManager(xcb_connection_t* c, xcb_window_t root) {
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool has = r && xcb_get_property_value_length(r) == 4;
    std::free(r);
    return has;
}

// Format 8 makes the length a byte count, taken from the string's size, so values with embedded
// NULs arrive whole.
void setString(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
               const std::string& value) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, type, 8,
                        static_cast<uint32_t>(value.size()), value.data());
}

// WM_NORMAL_HINTS with a user position and size, so a window manager keeps it where asked.
void setPosition(xcb_connection_t* c, xcb_window_t w, int x, int y, int width, int height) {
    uint32_t normal[18] = {};
    normal[0] = 1 | 2; // USPosition | USSize
    normal[1] = static_cast<uint32_t>(x);
    normal[2] = static_cast<uint32_t>(y);
    normal[3] = static_cast<uint32_t>(width);
    normal[4] = static_cast<uint32_t>(height);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, normal);
}

} // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error has to be asked for and the
    // object still disconnected.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "pattern_window: cannot connect to the X server\n");
        xcb_disconnect(c);
        return 1;
    }
    // The iterator starts at screen 0; xcb_connect took the wanted number from the display name.
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* s = it.data;
    const PixelCodec codec = PixelCodec::forScreen(xcb_get_setup(c), s);
    // Checked before anything is drawn, so an unsupported layout leaves the desktop untouched.
    if (codec.bitsPerPixel != 16 && codec.bitsPerPixel != 32) {
        std::fprintf(stderr, "pattern_window: needs 16 or 32 bits per pixel\n");
        xcb_disconnect(c);
        return 1;
    }

    const xcb_pixmap_t background =
        makePixmap(c, s, codec, s->width_in_pixels, s->height_in_pixels, pattern::root);
    xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXMAP, &background);
    // A new background shows only where the window is repainted, so the whole root is cleared;
    // width and height 0 mean up to its far edges.
    xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);

    // A panel along the top of the first monitor, in the dock layer a window manager keeps
    // above normal windows: the overlays must still cover it.
    const Rect first = monitors(c, s).front();
    const xcb_window_t panel = xcb_generate_id(c);
    const uint32_t panelValues[] = {codec.encode(pattern::panelColour)};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, s->root, static_cast<int16_t>(first.x),
                      static_cast<int16_t>(first.y), static_cast<uint16_t>(first.w),
                      pattern::panelHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL, panelValues);
    setString(c, panel, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Karvo test panel");
    const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom(c, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    const xcb_atom_t above = atom(c, "_NET_WM_STATE_ABOVE");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, 1, &above);
    // The order is left, right, top, bottom, then a start and end for each edge. The top value
    // counts from the root's edge, so the monitor's own y is added. The end is inclusive: a
    // monitor at x 1920, 1280 wide, spans 1920 to 3199.
    uint32_t strut[12] = {};
    strut[2] = static_cast<uint32_t>(first.y + pattern::panelHeight); // top
    strut[8] = static_cast<uint32_t>(first.x);                        // top_start_x
    strut[9] = static_cast<uint32_t>(first.x + first.w - 1);          // top_end_x
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom(c, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    // The older property has just the first four values, so the same array serves window managers
    // that do not read the partial one.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, atom(c, "_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL, 32, 4, strut);
    setPosition(c, panel, first.x, first.y, first.w, pattern::panelHeight);
    const uint32_t panelHints[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0}; // never takes the focus
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        9, panelHints);
    xcb_map_window(c, panel);

    const Rect m = monitors(c, s).back();
    // An eighth of the monitor in from its corner, with a cap: on 1920x1080 that is min(200, 240)
    // = 200 across and, below, min(150, 135) = 135 down.
    const int x = m.x + std::min(200, m.w / 8);
    const int y = m.y + std::min(150, m.h / 8);
    const xcb_pixmap_t content =
        makePixmap(c, s, codec, pattern::windowWidth, pattern::windowHeight, pattern::window);
    const xcb_window_t win = xcb_generate_id(c);
    // Values must follow the order of their mask bits: the pixmap before the event mask. Selecting
    // the events at creation ensures that the MapNotify awaited below is delivered.
    const uint32_t values[] = {content, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), pattern::windowWidth, pattern::windowHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);

    const std::string title = "Karvo test pattern";
    setString(c, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    setString(c, win, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), title);
    // WM_CLASS is two NUL-terminated strings, instance and class. The explicit 18 (8 + 10 bytes)
    // keeps both; without it the string would end at the first NUL.
    setString(c, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("pattern\0KarvoTest\0", 18));
    setPosition(c, win, x, y, pattern::windowWidth, pattern::windowHeight);
    const uint32_t hints[9] = {1 | 2, 1, 1, 0, 0, 0, 0, 0, 0}; // input, normal state
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints);
    xcb_map_window(c, win);
    // Waiting for an event does not send buffered requests, so without this the map request might
    // never leave and the loop would block.
    xcb_flush(c);
    std::fprintf(stderr, "pattern_window: 0x%x mapping\n", win);

    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        // The mask drops the bit that marks events sent by other clients. Other structure events,
        // such as a move by the window manager, are discarded.
        const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
        std::free(e);
        if (mapped)
            break;
    }

    std::fprintf(stderr, "pattern_window: mapped\n");
    // A running window manager decides about the focus, so it is asked through a message to the
    // root, with the event mask EWMH prescribes. Source 2 marks a request made for the user, as a
    // pager's is.
    if (hasWindowManager(c, s->root)) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = win;
        ev.type = atom(c, "_NET_ACTIVE_WINDOW");
        ev.data.data32[0] = 2;
        xcb_send_event(c, 0, s->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
    } else {
        // Nobody would act on the message here, so the focus is set directly. The server refuses
        // this for a window that is not viewable, which is why MapNotify was awaited first.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, win, XCB_CURRENT_TIME);
    }
    // A round trip, so the focus request is done before the id is announced.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    std::printf("0x%x\n", win);
    // Piped stdout is block-buffered and the process stays alive, so an unflushed id would not
    // reach the reader.
    std::fflush(stdout);
    // Until the server goes; the connection is freed even then, or the leak check reports it.
    while (xcb_generic_event_t* e = xcb_wait_for_event(c))
        std::free(e);
    xcb_disconnect(c);
    return 0;
}
