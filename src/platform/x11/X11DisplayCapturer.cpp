#include "platform/x11/X11DisplayCapturer.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace karvo {

struct X11DisplayCapturer::Connection {
    std::mutex mutex; // guards lazy connect only; xcb itself is thread-safe
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    uint8_t depth = 0;
    bool hasShm = false;
    bool connected = false;

    bool ensure(QString* error) {
        std::lock_guard lock(mutex);
        if (connected)
            return true;
        int screenNumber = 0;
        conn = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(conn)) {
            if (error)
                *error = QStringLiteral("cannot connect to the X server");
            xcb_disconnect(conn);
            conn = nullptr;
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
        depth = it.data->root_depth;
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(conn, &xcb_shm_id);
        hasShm = shm && shm->present;
        connected = true;
        return true;
    }

    ~Connection() {
        if (conn)
            xcb_disconnect(conn);
    }
};

X11DisplayCapturer::X11DisplayCapturer() : connection_(std::make_unique<Connection>()) {}
X11DisplayCapturer::~X11DisplayCapturer() = default;

std::optional<ShareableContent> X11DisplayCapturer::fetchContent(QString* error) {
    if (!connection_->ensure(error))
        return std::nullopt;
    xcb_connection_t* c = connection_->conn;
    ShareableContent content;
    auto cookie = xcb_randr_get_monitors(c, connection_->root, 1);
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
            content.displays.append(t);
        }
        std::free(reply);
    }
    std::free(err);
    if (content.displays.isEmpty()) {
        // No RandR 1.5 monitors: the root window is the one display Qt reports as well.
        auto geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, connection_->root), nullptr);
        if (!geo) {
            if (error)
                *error = QStringLiteral("cannot read the root window geometry");
            return std::nullopt;
        }
        QScreen* primary = QGuiApplication::primaryScreen();
        content.displays.append(DisplayTarget{primary ? primary->name() : QString(),
                                              QRect(0, 0, geo->width, geo->height)});
        std::free(geo);
    }
    return content;
}

namespace {

QImage::Format formatForDepth(uint8_t depth) {
    return depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// Segments stay attached to the X server between captures. A fresh segment costs the server
// one page fault per 4 KB page on its first GetImage (about 50 ms for 3840x2160 on a slow
// virtual machine); a reused one costs only the copy. Our own mapping is dropped between
// captures, so the idle process does not keep the frame in its resident set.
struct PooledSegment {
    int id = -1;
    xcb_shm_seg_t seg = 0;
    size_t bytes = 0;
    void* address = nullptr;
    bool busy = false;
};

struct SegmentPool {
    std::mutex mutex;
    std::vector<PooledSegment*> segments;
};

SegmentPool& pool() {
    static auto* p = new SegmentPool; // images may outlive static destruction
    return *p;
}

constexpr size_t maxPooled = 4;

PooledSegment* acquireSegment(xcb_connection_t* c, size_t bytes) {
    {
        std::lock_guard lock(pool().mutex);
        for (PooledSegment* s : pool().segments) {
            if (s->busy || s->bytes != bytes)
                continue;
            void* addr = shmat(s->id, nullptr, 0);
            if (addr == reinterpret_cast<void*>(-1))
                continue;
            s->address = addr;
            s->busy = true;
            return s;
        }
        if (pool().segments.size() >= maxPooled)
            return nullptr;
    }
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* addr = shmat(id, nullptr, 0);
    // Marked for removal at once: it goes when the server and we both let go, or we die.
    shmctl(id, IPC_RMID, nullptr);
    if (addr == reinterpret_cast<void*>(-1))
        return nullptr;
    auto* s = new PooledSegment{id, xcb_generate_id(c), bytes, addr, true};
    xcb_shm_attach(c, s->seg, static_cast<uint32_t>(id), 0);
    std::lock_guard lock(pool().mutex);
    pool().segments.push_back(s);
    return s;
}

void releaseSegment(void* info) {
    auto* s = static_cast<PooledSegment*>(info);
    std::lock_guard lock(pool().mutex);
    shmdt(s->address);
    s->address = nullptr;
    s->busy = false;
}

} // namespace

FrameResult X11DisplayCapturer::captureFrame(const DisplayTarget& display, QSize pixelSize) {
    QString error;
    if (!connection_->ensure(&error))
        return {QImage(), error};
    xcb_connection_t* c = connection_->conn;
    // The requested size wins over the monitor's, so that no scaling ever happens; a
    // rectangle that ran off the root is clipped by the server and reported as an error.
    const QRect rect(display.nativeRect.topLeft(), pixelSize);
    if (rect.isEmpty())
        return {QImage(), QStringLiteral("empty display rectangle")};
    const auto format = formatForDepth(connection_->depth);

    if (connection_->hasShm) {
        const size_t bytes = static_cast<size_t>(rect.width()) * rect.height() * 4;
        if (PooledSegment* seg = acquireSegment(c, bytes)) {
            auto cookie = xcb_shm_get_image(
                c, connection_->root, static_cast<int16_t>(rect.x()),
                static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                static_cast<uint16_t>(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg->seg, 0);
            xcb_generic_error_t* err = nullptr;
            auto* reply = xcb_shm_get_image_reply(c, cookie, &err);
            if (reply) {
                std::free(reply);
                // The image keeps the segment mapped: no copy of a 33 MB frame.
                QImage image(static_cast<uchar*>(seg->address), rect.width(), rect.height(),
                             rect.width() * 4, format, releaseSegment, seg);
                return {image, QString()};
            }
            const int code = err ? err->error_code : 0;
            std::free(err);
            releaseSegment(seg);
            if (code != 0 && code != XCB_MATCH)
                return {QImage(), QStringLiteral("X error %1 in ShmGetImage").arg(code)};
            if (code == XCB_MATCH)
                return {QImage(), QStringLiteral("display rectangle outside the screen")};
        }
    }

    // No shared memory (remote display): a plain GetImage over the socket.
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root,
                                static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                                static_cast<uint16_t>(rect.width()),
                                static_cast<uint16_t>(rect.height()), ~0u);
    xcb_generic_error_t* err = nullptr;
    auto* reply = xcb_get_image_reply(c, cookie, &err);
    if (!reply) {
        const int code = err ? err->error_code : 0;
        std::free(err);
        return {QImage(), QStringLiteral("X error %1 in GetImage").arg(code)};
    }
    QImage image(xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4, format);
    QImage copy = image.copy();
    std::free(reply);
    return {copy, QString()};
}

QImage X11DisplayCapturer::grabFallback(const DisplayScreen& screen) {
    // The toolkit's grab must run on the GUI thread.
    QImage result;
    auto grab = [&] {
        if (QScreen* s = screen.qscreen.data())
            result = s->grabWindow(0).toImage();
    };
    if (QThread::currentThread() == qApp->thread())
        grab();
    else
        QMetaObject::invokeMethod(qApp, grab, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace karvo
