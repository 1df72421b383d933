// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/XClient.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace karvo::e2e {
namespace {

// Owns one reply, which xcb allocates with malloc and leaves to the caller to free. The type is
// deduced from the pointer, so call sites need not name the reply struct. Copying is deleted
// because two owners would free the same block twice.
template <typename T> struct Freed {
    T* p;
    explicit Freed(T* ptr) : p(ptr) {}
    ~Freed() { std::free(p); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

XClient::XClient(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even when it fails, and that object must still be
        // released. conn_ stays null, which is what ok() reports.
        xcb_disconnect(c);
        return;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display string may name a screen, as in ":0.1"; xcb_connect hands back its number and
    // the roots list is walked that many steps.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    conn_ = c;
    root_ = it.data->root;
    visual_ = it.data->root_visual;
    codec_ = PixelCodec::forScreen(xcb_get_setup(c), it.data);
}

XClient::~XClient() {
    if (conn_)
        xcb_disconnect(conn_);
}

// The 0 means "create if absent", so a name nobody has used yet still yields a valid atom; NONE
// means the request itself failed.
xcb_atom_t XClient::atom(const char* name) {
    Freed r(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<Monitor> XClient::monitors() {
    std::vector<Monitor> out;
    // The last argument, 1, asks for active monitors only.
    Freed r(xcb_randr_get_monitors_reply(conn_, xcb_randr_get_monitors(conn_, root_, 1), nullptr));
    if (r) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r.p); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            Monitor m;
            Freed name(
                xcb_get_atom_name_reply(conn_, xcb_get_atom_name(conn_, it.data->name), nullptr));
            if (name)
                m.name.assign(xcb_get_atom_name_name(name.p),
                              static_cast<size_t>(xcb_get_atom_name_name_length(name.p)));
            m.rect = QRect(it.data->x, it.data->y, it.data->width, it.data->height);
            out.push_back(m);
        }
    }
    if (out.empty()) {
        Freed g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, root_), nullptr));
        if (g)
            out.push_back({"", QRect(0, 0, g->width, g->height)});
    }
    return out;
}

// A window's geometry gives its position relative to its parent, which for a framed window is the
// frame. Translating the window's own (0, 0) to the root gives the real place: a client at (4, 24)
// inside a borderless frame at (100, 100) comes out at (104, 124).
std::optional<QRect> XClient::rootGeometry(xcb_window_t window) {
    Freed g(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr));
    Freed t(xcb_translate_coordinates_reply(
        conn_, xcb_translate_coordinates(conn_, window, root_, 0, 0), nullptr));
    if (!g || !t)
        return std::nullopt;
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

std::optional<WindowInfo> XClient::info(xcb_window_t window) {
    Freed a(
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
    const auto geo = rootGeometry(window);
    // A window can be destroyed by its owner between two requests, so a missing reply is an
    // ordinary outcome here; topLevels() just leaves such a window out.
    if (!a || !geo)
        return std::nullopt;
    WindowInfo w;
    w.id = window;
    w.rootGeometry = *geo;
    w.overrideRedirect = a->override_redirect;
    w.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    w.name = stringProperty(window, "WM_NAME");
    std::string cls = stringProperty(window, "WM_CLASS");
    // WM_CLASS holds two strings, each ended by a NUL: "xterm\0XTerm\0" loses its last NUL and
    // becomes "xterm,XTerm".
    if (!cls.empty() && cls.back() == '\0')
        cls.pop_back();
    for (char& ch : cls)
        if (ch == '\0')
            ch = ',';
    w.wmClass = cls;
    return w;
}

std::vector<WindowInfo> XClient::topLevels() {
    std::vector<WindowInfo> out;
    Freed tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr));
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.p);
    const int n = xcb_query_tree_children_length(tree.p);
    for (int i = 0; i < n; ++i)
        if (auto w = info(children[i]))
            out.push_back(*w);
    return out;
}

std::vector<WindowInfo> XClient::viewableNamed(const std::string& name) {
    std::vector<WindowInfo> out;
    for (const auto& w : topLevels())
        if (w.viewable && w.name == name)
            out.push_back(w);
    return out;
}

QImage XClient::grab(const QRect& rect) {
    xcb_generic_error_t* err = nullptr;
    Freed r(xcb_get_image_reply(
        conn_,
        xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(rect.x()),
                      static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                      static_cast<uint16_t>(rect.height()), ~0u),
        &err));
    std::free(err);
    // The server refuses a rectangle that reaches outside the root, which leaves no reply. A depth
    // other than the codec's could not be decoded, so it gives a null image too.
    if (!r || r->depth != codec_.depth)
        return {};
    const int stride = codec_.stride(rect.width());
    if (xcb_get_image_data_length(r.p) < stride * rect.height())
        return {};
    QImage out(rect.size(), QImage::Format_RGB32);
    const std::uint8_t* data = xcb_get_image_data(r.p);
    for (int y = 0; y < rect.height(); ++y) {
        // Source rows advance by the codec's stride and source pixels by its byte count, while the
        // target is always four bytes a pixel. Format_RGB32 expects the top byte to be 0xff.
        const std::uint8_t* src = data + static_cast<size_t>(y) * stride;
        auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < rect.width(); ++x, src += codec_.bytesPerPixel())
            dst[x] = 0xff000000u | codec_.decode(codec_.read(src));
    }
    return out;
}

QPoint XClient::pointer() {
    Freed r(xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), nullptr));
    return r ? QPoint(r->root_x, r->root_y) : QPoint(-1, -1);
}

// XCB_NONE is also a genuine answer, when no window has the focus, so it does not prove that the
// request failed.
xcb_window_t XClient::inputFocus() {
    Freed r(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    return r ? r->focus : XCB_NONE;
}

std::optional<xcb_window_t> XClient::activeWindow() {
    Freed r(xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // One 32-bit unit was asked for, so a present property is exactly 4 bytes long; a missing one,
    // or one of another type, has length 0. The id itself may still be 0 if the window manager
    // says that no window is active.
    if (!r || xcb_get_property_value_length(r.p) != 4)
        return std::nullopt;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
}

bool XClient::hasWindowManager() {
    Freed r(xcb_get_property_reply(
        conn_,
        xcb_get_property(conn_, 0, root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    return r && xcb_get_property_value_length(r.p) == 4;
}

// Maps a plain 16 x 16 window, without override-redirect so that a window manager may intercept
// it, and waits for its parent to stop being the root. A manager that does not reparent therefore
// gives false. Each round polls 50 times at 5 ms, about 250 ms, and the timeout is counted in
// whole rounds: 600 allows three, 0 allows none.
bool XClient::windowManagerManagesWindows(int timeoutMs) {
    const xcb_window_t w = xcb_generate_id(conn_);
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_, 0, nullptr);
    bool managed = false;
    for (int waited = 0; !managed && waited < timeoutMs; waited += 250) {
        // Map again every round: a request that arrived during start-up may have been lost.
        xcb_unmap_window(conn_, w);
        // Mapping a window that is already mapped does nothing, so the unmap before it is what
        // makes this a fresh request.
        xcb_map_window(conn_, w);
        sync();
        for (int i = 0; i < 50 && !managed; ++i) {
            Freed tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr));
            managed = tree && tree->parent != root_;
            if (!managed)
                usleep(5000);
        }
    }
    xcb_destroy_window(conn_, w);
    sync();
    return managed;
}

bool XClient::keyboardGrabbedElsewhere() {
    // A grab on a window that is not mapped is refused, as "already grabbed" while another
    // client holds the keyboard and as "not viewable" otherwise: the keyboard stays free
    // for the program under test. A probe that grabbed for real made the overlay's own grab
    // fail whenever the two met, and on a loaded machine they met often.
    if (!unmapped_) {
        // Created on first use and kept for later probes. It must never be mapped, since the probe
        // depends on its grab being refused.
        unmapped_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, unmapped_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    Freed r(xcb_grab_keyboard_reply(conn_,
                                    xcb_grab_keyboard(conn_, 0, unmapped_, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
    if (r && r->status == XCB_GRAB_STATUS_SUCCESS) {
        // Not expected of a window that is not viewable; let go at once all the same.
        xcb_ungrab_keyboard(conn_, XCB_CURRENT_TIME);
        sync();
        return false;
    }
    // Any other status, or no reply, counts as not grabbed.
    return r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

xcb_window_t XClient::mapSolidWindow(const QRect& rect, std::uint32_t rgb) {
    const xcb_window_t w = xcb_generate_id(conn_);
    // The values must follow the bit order of the mask: back pixel first, then override-redirect.
    // The colour is encoded for the screen's pixel layout, and the server paints it as the
    // background, so no expose handling is needed.
    const uint32_t values[] = {codec_.encode(rgb), 1};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, root_, static_cast<int16_t>(rect.x()),
                      static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                      static_cast<uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      visual_, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(conn_, w);
    sync();
    return w;
}

void XClient::destroyWindow(xcb_window_t window) {
    xcb_destroy_window(conn_, window);
    sync();
}

// The server handles one connection's requests in order, so a reply to this cheap query means that
// everything sent earlier has been processed. It says nothing about whether other clients have
// reacted yet.
void XClient::sync() {
    std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

std::vector<ClientResources> XClient::clients() {
    std::vector<ClientResources> out;
    Freed list(xcb_res_query_clients_reply(conn_, xcb_res_query_clients(conn_), nullptr));
    if (!list)
        return out;
    for (auto it = xcb_res_query_clients_clients_iterator(list.p); it.rem;
         xcb_res_client_next(&it)) {
        ClientResources client;
        client.base = it.data->resource_base;
        Freed types(xcb_res_query_client_resources_reply(
            conn_, xcb_res_query_client_resources(conn_, client.base), nullptr));
        // A client may disconnect after the list was taken; it is skipped, and the rest are still
        // reported.
        if (!types)
            continue;
        for (auto t = xcb_res_query_client_resources_types_iterator(types.p); t.rem;
             xcb_res_type_next(&t)) {
            Freed name(xcb_get_atom_name_reply(
                conn_, xcb_get_atom_name(conn_, t.data->resource_type), nullptr));
            if (name)
                client.counts[std::string(
                    xcb_get_atom_name_name(name.p),
                    static_cast<size_t>(xcb_get_atom_name_name_length(name.p)))] = t.data->count;
        }
        out.push_back(std::move(client));
    }
    return out;
}

// Reads at most 1024 four-byte units, so a value beyond 4096 bytes is cut. Bytes are returned
// undecoded with embedded NULs kept, which info() needs to split WM_CLASS. A missing property has
// format 0 and gives an empty string.
std::string XClient::stringProperty(xcb_window_t window, const char* property) {
    Freed r(xcb_get_property_reply(
        conn_,
        xcb_get_property(conn_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!r || r->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.p)),
                       static_cast<size_t>(xcb_get_property_value_length(r.p)));
}

std::vector<std::uint32_t> XClient::valuesProperty(xcb_window_t window, const char* property) {
    Freed r(xcb_get_property_reply(
        conn_,
        xcb_get_property(conn_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!r || r->format != 32)
        return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.p));
    return std::vector<std::uint32_t>(v, v + xcb_get_property_value_length(r.p) / 4);
}

ImageDiff compareRgb(const QImage& expected, const QImage& actual) {
    ImageDiff d;
    // Two null images have equal sizes, so the null test keeps them from passing as a match. On a
    // mismatch differing stays 0, so callers must look at sameSize as well.
    d.sameSize = !expected.isNull() && expected.size() == actual.size();
    if (!d.sameSize)
        return d;
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < e.height(); ++y) {
        const auto* le = reinterpret_cast<const std::uint32_t*>(e.constScanLine(y));
        const auto* la = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
        for (int x = 0; x < e.width(); ++x) {
            // The mask drops the top byte, so only the colour is compared.
            if ((le[x] & 0xffffff) == (la[x] & 0xffffff))
                continue;
            if (d.differing++ == 0) {
                d.first = QPoint(x, y);
                d.expected = le[x] & 0xffffff;
                d.actual = la[x] & 0xffffff;
            }
        }
    }
    return d;
}

std::string ImageDiff::describe() const {
    std::ostringstream s;
    if (!sameSize)
        return "the images differ in size (or one is missing)";
    s << differing << " pixels differ";
    // The coordinates are written before the switch to hex and stay decimal. Colours are not
    // padded: 0x0000ff prints as #ff.
    if (differing)
        s << ", the first at (" << first.x() << ", " << first.y() << "): expected #" << std::hex
          << expected << ", got #" << actual;
    return s.str();
}

} // namespace karvo::e2e
