// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11DisplayCapturer.h"

#include "core/Log.h"
#include "platform/x11/ShmSegmentPool.h"
#include "platform/x11/X11PixelLayout.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QStringBuilder>
#include <QThread>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace karvo {
namespace {

// Two 3840x2160 monitors and a third of 1920x1080 stay pooled; more goes least recently used.
constexpr std::size_t kPoolCapBytes = 100u << 20;

void onGuiThread(const std::function<void()>& fn) {
    if (QThread::currentThread() == qApp->thread())
        fn();
    else
        QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

} // namespace

struct X11DisplayCapturer::Notifier {
    std::mutex mutex;
    std::function<void()> framesReleased;
    // Under the lock, so that once the callback is cleared it is never running any more.
    void fire() {
        std::lock_guard lock(mutex);
        if (framesReleased)
            framesReleased();
    }
};

namespace {

using Notifier = X11DisplayCapturer::Notifier;

// System V segments, attached to the server by id. Marked for removal at once, so each goes
// when the server and we both let go of it, or when we die.
class SysVAllocator final : public ShmAllocator {
public:
    SysVAllocator(xcb_connection_t* c, std::atomic<bool>& usable) : c_(c), usable_(usable) {}

    std::optional<ShmSegment> create(std::size_t bytes) override {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return std::nullopt;
        void* addr = shmat(id, nullptr, 0);
        shmctl(id, IPC_RMID, nullptr);
        if (addr ==
            reinterpret_cast<void*>(-1)) // NOLINT(performance-no-int-to-ptr): shmat's error value
            return std::nullopt;
        const xcb_shm_seg_t xid = xcb_generate_id(c_);
        xcb_generic_error_t* err =
            xcb_request_check(c_, xcb_shm_attach_checked(c_, xid, static_cast<uint32_t>(id), 0));
        if (err) {
            // The server cannot see our segments (another IPC namespace): no shared memory on
            // this connection.
            std::free(err);
            shmdt(addr);
            usable_ = false;
            return std::nullopt;
        }
        return ShmSegment{id, xid, bytes, addr};
    }

    bool map(ShmSegment& s) override {
        void* addr = shmat(s.id, nullptr, 0);
        if (addr ==
            reinterpret_cast<void*>(-1)) // NOLINT(performance-no-int-to-ptr): shmat's error value
            return false;
        s.address = addr;
        return true;
    }

    void unmap(ShmSegment& s) override {
        if (s.address)
            shmdt(s.address);
        s.address = nullptr;
    }

    void destroy(ShmSegment& s) override {
        xcb_shm_detach(c_, s.xid);
        xcb_flush(c_);
        unmap(s);
    }

private:
    xcb_connection_t* c_;
    std::atomic<bool>& usable_;
};

// An X screen: its monitors are cut out of its own root window, in its own pixels.
struct XScreen {
    xcb_window_t root = 0;
    X11PixelLayout layout;
};

// The root visual's depth, bits per pixel and masks decide how its bytes are read.
X11PixelLayout layoutOf(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    X11PixelLayout l;
    l.depth = screen->root_depth;
    l.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == screen->root_depth) {
            l.bitsPerPixel = f.data->bits_per_pixel;
            l.scanlinePad = f.data->scanline_pad;
        }
    }
    l.redMask = l.greenMask = l.blueMask = 0;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != screen->root_visual)
                continue;
            // Other classes index a colour map: no masks, and the toolkit's grab.
            if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
                l.redMask = v.data->red_mask;
                l.greenMask = v.data->green_mask;
                l.blueMask = v.data->blue_mask;
            }
        }
    }
    return l;
}

} // namespace

struct X11DisplayCapturer::Connection {
    // Declared first, so that it goes last: the pool still talks to the server on its way.
    std::unique_ptr<xcb_connection_t, Disconnect> conn;
    std::vector<XScreen> screens; // by X screen number
    int ownScreen = 0;            // the display's (":0.1" is 1)
    bool hasShm = false;
    std::atomic<bool> shmUsable{true};
    std::shared_ptr<Notifier> notifier;
    SysVAllocator allocator;
    ShmSegmentPool pool;

    Connection(xcb_connection_t* c, std::shared_ptr<Notifier> n)
        : conn(c), notifier(std::move(n)), allocator(c, shmUsable), pool(allocator, kPoolCapBytes) {
    }
    bool broken() const { return xcb_connection_has_error(conn.get()) != 0; }

    static std::unique_ptr<Connection> open(std::shared_ptr<Notifier> notifier, QString* error) {
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            if (error)
                *error = QStringLiteral("cannot connect to the X server");
            return nullptr;
        }
        auto result = std::make_unique<Connection>(c, std::move(notifier));
        const xcb_setup_t* setup = xcb_get_setup(c);
        for (auto it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it))
            result->screens.push_back(XScreen{it.data->root, layoutOf(setup, it.data)});
        result->ownScreen = screenNumber;
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
        result->hasShm = shm && shm->present;
        return result;
    }
};

namespace {

using Connection = X11DisplayCapturer::Connection;

// Keeps a pooled segment (and the connection it belongs to) for as long as an image uses it.
struct Lease {
    std::shared_ptr<Connection> owner;
    ShmSegment* segment;
};

void releaseLease(void* info) {
    auto* lease = static_cast<Lease*>(info);
    const bool allReleased = lease->owner->pool.release(lease->segment);
    const std::shared_ptr<Notifier> notifier = lease->owner->notifier;
    delete lease;
    if (allReleased)
        notifier->fire();
}

void freeReply(void* reply) {
    std::free(reply);
}

std::optional<ShareableContent> readMonitors(Connection& connection, QString* error) {
    xcb_connection_t* c = connection.conn.get();
    ShareableContent content;
    for (int screen = 0; screen < static_cast<int>(connection.screens.size()); ++screen) {
        auto cookie = xcb_randr_get_monitors(c, connection.screens[screen].root, 1);
        xcb_generic_error_t* err = nullptr;
        xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(c, cookie, &err);
        if (reply) {
            auto it = xcb_randr_get_monitors_monitors_iterator(reply);
            for (; it.rem; xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                DisplayTarget t;
                auto nameCookie = xcb_get_atom_name(c, m->name);
                if (auto* name = xcb_get_atom_name_reply(c, nameCookie, nullptr)) {
                    t.name = QString::fromLatin1(xcb_get_atom_name_name(name),
                                                 xcb_get_atom_name_name_length(name));
                    std::free(name);
                }
                t.nativeRect = QRect(m->x, m->y, m->width, m->height);
                t.xScreen = screen;
                content.displays.append(t);
            }
            std::free(reply);
        }
        std::free(err);
    }
    if (content.displays.isEmpty()) {
        // No RandR 1.5 monitors: the root window is the one display Qt reports as well.
        const XScreen& own = connection.screens[connection.ownScreen];
        auto geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, own.root), nullptr);
        if (!geo) {
            if (error)
                *error = QStringLiteral("cannot read the root window geometry");
            return std::nullopt;
        }
        QScreen* primary = QGuiApplication::primaryScreen();
        content.displays.append(DisplayTarget{primary ? primary->name() : QString(),
                                              QRect(0, 0, geo->width, geo->height),
                                              connection.ownScreen});
        std::free(geo);
    }
    return content;
}

// The toolkit's screens, for its own grab, when the X server cannot be reached from here.
// Without a native rectangle no frame is taken from them.
ShareableContent toolkitContent() {
    ShareableContent content;
    onGuiThread([&] {
        const auto screens = QGuiApplication::screens();
        for (QScreen* s : screens)
            content.displays.append(DisplayTarget{s->name(), QRect()});
    });
    return content;
}

FrameResult readFrame(const std::shared_ptr<Connection>& connection, const QRect& rect,
                      const XScreen& screen) {
    xcb_connection_t* c = connection->conn.get();
    const X11PixelLayout& layout = screen.layout;
    const auto x = static_cast<int16_t>(rect.x());
    const auto y = static_cast<int16_t>(rect.y());
    const auto w = static_cast<uint16_t>(rect.width());
    const auto h = static_cast<uint16_t>(rect.height());
    const std::size_t bytes = static_cast<std::size_t>(layout.bytesPerLine(w)) * h;

    if (connection->hasShm && connection->shmUsable) {
        if (ShmSegment* seg = connection->pool.acquire(bytes)) {
            xcb_generic_error_t* err = nullptr;
            auto* reply =
                xcb_shm_get_image_reply(c,
                                        xcb_shm_get_image(c, screen.root, x, y, w, h, ~0u,
                                                          XCB_IMAGE_FORMAT_Z_PIXMAP, seg->xid, 0),
                                        &err);
            if (reply) {
                std::free(reply);
                // The image keeps the segment mapped: no copy of a 33 MB frame where the
                // layout is one QImage reads.
                QImage image = wrapPixels(static_cast<uchar*>(seg->address), w, h, layout,
                                          releaseLease, new Lease{connection, seg});
                if (image.isNull())
                    return {
                        QImage(),
                        QStringLiteral("unsupported pixel layout of depth %1").arg(layout.depth)};
                return {image, QString()};
            }
            const int code = err ? err->error_code : 0;
            std::free(err);
            connection->pool.release(seg);
            if (code == XCB_MATCH)
                return {QImage(), QStringLiteral("display rectangle outside the screen")};
            if (connection->broken())
                return {QImage(), QStringLiteral("the connection to the X server broke")};
            // Any other refusal: the plain request below may still work.
        }
    }

    // No usable shared memory (a remote display, another IPC namespace): GetImage over the
    // socket.
    xcb_generic_error_t* err = nullptr;
    auto* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, x, y, w, h, ~0u), &err);
    if (!reply) {
        const int code = err ? err->error_code : 0;
        std::free(err);
        if (connection->broken())
            return {QImage(), QStringLiteral("the connection to the X server broke")};
        return {QImage(), QStringLiteral("X error %1 in GetImage").arg(code)};
    }
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply)) < bytes ||
        reply->depth != layout.depth) {
        std::free(reply);
        return {QImage(), QStringLiteral("GetImage answered with other pixels than asked for")};
    }
    QImage image = wrapPixels(xcb_get_image_data(reply), w, h, layout, freeReply, reply);
    if (image.isNull())
        return {QImage(), QStringLiteral("unsupported pixel layout of depth %1").arg(layout.depth)};
    return {image, QString()};
}

} // namespace

X11DisplayCapturer::X11DisplayCapturer() = default;
X11DisplayCapturer::~X11DisplayCapturer() = default;

std::shared_ptr<X11DisplayCapturer::Connection> X11DisplayCapturer::connection(QString* error,
                                                                               bool* reconnected) {
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->broken())
        return connection_;
    // One new connection per call: a server that is gone costs one refused connect.
    if (*reconnected) {
        if (error)
            *error = QStringLiteral("the connection to the X server broke");
        return nullptr;
    }
    *reconnected = true;
    const bool wasBroken = connection_ != nullptr;
    // Frames still in use keep the old connection until they are released.
    connection_.reset();
    if (!notifier_)
        notifier_ = std::make_shared<Notifier>();
    connection_ = Connection::open(notifier_, error);
    if (connection_ && wasBroken)
        printLine(QStringLiteral("Lost the capture connection to the X server, reconnected"));
    return connection_;
}

std::optional<ShareableContent> X11DisplayCapturer::fetchContent(QString* error) {
    bool reconnected = false;
    for (;;) {
        const std::shared_ptr<Connection> c = connection(error, &reconnected);
        if (!c)
            return toolkitContent();
        c->pool.beginRequest();
        QString why;
        if (auto content = readMonitors(*c, &why))
            return content;
        if (!c->broken() || reconnected) {
            if (error)
                *error = why;
            return std::nullopt;
        }
    }
}

FrameResult X11DisplayCapturer::captureFrame(const DisplayTarget& display, QSize pixelSize) {
    // The requested size wins over the monitor's, so that no scaling ever happens; a
    // rectangle that ran off the root is clipped by the server and reported as an error.
    const QRect rect(display.nativeRect.topLeft(), pixelSize);
    if (rect.isEmpty())
        return {QImage(), QStringLiteral("empty display rectangle")};
    if (display.nativeRect.isNull())
        return {QImage(), QStringLiteral("no connection to the X server")};
    bool reconnected = false;
    for (;;) {
        QString error;
        const std::shared_ptr<Connection> c = connection(&error, &reconnected);
        if (!c)
            return {QImage(), error};
        if (display.xScreen < 0 || display.xScreen >= static_cast<int>(c->screens.size()))
            return {QImage(), QStringLiteral("no X screen %1").arg(display.xScreen)};
        FrameResult frame = readFrame(c, rect, c->screens[display.xScreen]);
        if (!frame.image.isNull() || !c->broken() || reconnected)
            return frame;
    }
}

QImage X11DisplayCapturer::grabFallback(const DisplayScreen& screen) {
    // The toolkit's grab must run on the GUI thread.
    QImage result;
    onGuiThread([&] {
        if (QScreen* s = screen.qscreen.data())
            result = s->grabWindow(0).toImage();
    });
    return result;
}

void X11DisplayCapturer::setFramesReleased(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    if (!notifier_)
        notifier_ = std::make_shared<Notifier>();
    std::lock_guard inner(notifier_->mutex);
    notifier_->framesReleased = std::move(callback);
}

void X11DisplayCapturer::releaseUnneeded() {
    std::lock_guard lock(mutex_);
    if (connection_)
        connection_->pool.dropUnneeded();
}

} // namespace karvo
