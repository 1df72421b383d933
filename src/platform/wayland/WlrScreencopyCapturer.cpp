// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WlrScreencopyCapturer.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace karvo {
namespace {

using Clock = std::chrono::steady_clock;
// A compositor that does not answer within this long is not going to.
constexpr auto kDeadline = std::chrono::seconds(3);

// The listeners below fill this in through a raw pointer, so it must not move in memory. Session
// holds each one by unique_ptr for that reason: growing the vector moves only the pointers.
struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    QString name;
    QPoint position; // logical
    QSize logicalSize;
    // Hardware pixels of the current mode, while logicalSize is in the compositor's layout units
    // and so depends on the scale.
    QSize pixelSize;
};

// One connection: the globals we use and every output with its name.
struct Session {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    // The version actually bound, not the one offered; captureFrame needs it to know whether a
    // buffer-done event will come.
    std::uint32_t screencopyVersion = 0;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // openSession can give up at any stage, so each member may still be null. The proxies go
    // before the disconnect, because the display they belong to is freed there.
    ~Session() {
        for (auto& o : outputs) {
            if (o->xdg)
                zxdg_output_v1_destroy(o->xdg);
            if (o->output)
                wl_output_destroy(o->output);
        }
        if (xdgOutputs)
            zxdg_output_manager_v1_destroy(xdgOutputs);
        if (screencopy)
            zwlr_screencopy_manager_v1_destroy(screencopy);
        if (shm)
            wl_shm_destroy(shm);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    // Dispatches events until done() holds; false when the connection fails or time is up.
    template <typename Done> bool dispatchUntil(Done done) {
        // One deadline covers the whole wait, not each event: if unrelated events arrive after 1 s
        // and 2.5 s, the next poll gets at most 500 ms.
        const auto deadline = Clock::now() + kDeadline;
        while (!done()) {
            // Events already read from the socket sit in the queue, where poll cannot see them.
            // Without this step the loop could sleep although the awaited event is here.
            if (wl_display_dispatch_pending(display) < 0)
                return false;
            if (done())
                return true;
            // prepare_read refuses while the queue holds events, hence the loop. Once it succeeds,
            // it must be paired with either read_events or cancel_read, which the two branches
            // below do.
            while (wl_display_prepare_read(display) != 0)
                if (wl_display_dispatch_pending(display) < 0)
                    return false;
            // Requests wait in a client-side buffer; unsent, they would leave us polling for an
            // answer to a question the compositor never got.
            wl_display_flush(display);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd pfd{wl_display_get_fd(display), POLLIN, 0};
            // The time left is tested first because a negative timeout would make poll wait
            // without end. A timeout and a poll error both end the wait as a failure.
            if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
                wl_display_cancel_read(display);
                return false;
            }
            // This only moves events from the socket to the queue; their callbacks run in
            // dispatch_pending on the next turn of the loop.
            if (wl_display_read_events(display) < 0)
                return false;
        }
        return true;
    }

    // The compositor handles requests in order, so when the sync callback fires, the events caused
    // by earlier requests have been dispatched too. The callback writes to a local variable and is
    // therefore destroyed before returning, on failure as well.
    bool roundtrip() {
        bool done = false;
        wl_callback* cb = wl_display_sync(display);
        // Static because libwayland keeps the pointer to the listener instead of copying it.
        static const wl_callback_listener listener = {
            [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(cb, &listener, &done);
        const bool ok = dispatchUntil([&] { return done; });
        wl_callback_destroy(cb);
        return ok;
    }
};

// An output may announce several modes; only the one flagged as current sets the size, which stays
// empty if none is.
void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Output*>(data)->pixelSize = QSize(width, height);
}
// Fills a gap only: a name already set stays, whereas the xdg-output listener overwrites whatever
// it finds.
void outputName(void* data, wl_output*, const char* name) {
    auto* o = static_cast<Output*>(data);
    if (o->name.isEmpty())
        o->name = QString::fromUtf8(name);
}
// The entries follow the protocol's event order: geometry, mode, done, scale, name, description.
// Ignored events still need an empty function, since libwayland aborts on a null handler.
const wl_output_listener outputListener = {
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {},
    outputMode,
    [](void*, wl_output*) {},
    [](void*, wl_output*, std::int32_t) {},
    outputName,
    [](void*, wl_output*, const char*) {},
};

// In protocol order: logical position, logical size, done, name, description.
const zxdg_output_v1_listener xdgOutputListener = {
    [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        static_cast<Output*>(data)->position = QPoint(x, y);
    },
    [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        static_cast<Output*>(data)->logicalSize = QSize(width, height);
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) {
        static_cast<Output*>(data)->name = QString::fromUtf8(name);
    },
    [](void*, zxdg_output_v1*, const char*) {},
};

// Runs for each global the compositor announces. Binding above the announced version is a protocol
// error, hence the min: an output announced at version 3 is bound at 3, not 4, and then sends no
// name event of its own.
void global(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
            std::uint32_t version) {
    auto* s = static_cast<Session*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        s->shm = static_cast<wl_shm*>(wl_registry_bind(registry, id, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        s->screencopyVersion = std::min(version, 3u);
        s->screencopy = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, id, &zwlr_screencopy_manager_v1_interface, s->screencopyVersion));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        s->xdgOutputs = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, id, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto o = std::make_unique<Output>();
        o->output = static_cast<wl_output*>(
            wl_registry_bind(registry, id, &wl_output_interface, std::min(version, 4u)));
        // The listener is attached before any further dispatch, so the output's first events are
        // not lost. The pointer stays valid when the unique_ptr moves into the vector.
        wl_output_add_listener(o->output, &outputListener, o.get());
        s->outputs.push_back(std::move(o));
    }
}
const wl_registry_listener registryListener = {global, [](void*, wl_registry*, std::uint32_t) {}};

// Returns a session whose outputs are filled in, or null with the reason in `error`, which is
// written unchecked and must not be null. On an early return the Session destructor cleans up
// whatever was already bound. With forScreencopy false, a compositor without screen copy is
// accepted.
std::unique_ptr<Session> openSession(QString* error, bool forScreencopy = true) {
    auto s = std::make_unique<Session>();
    s->display = wl_display_connect(nullptr);
    if (!s->display) {
        *error = QStringLiteral("cannot connect to the Wayland compositor");
        return nullptr;
    }
    s->registry = wl_display_get_registry(s->display);
    wl_registry_add_listener(s->registry, &registryListener, s.get());
    // The globals, then the outputs' own events, then their xdg-output names and places.
    if (!s->roundtrip() || !s->roundtrip()) {
        *error = QStringLiteral("the Wayland compositor does not answer");
        return nullptr;
    }
    // Done only now because globals come in any order, and the manager may be announced after some
    // outputs. Without the manager, positions stay at 0,0 and names come from wl_output alone.
    if (s->xdgOutputs) {
        for (auto& o : s->outputs) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(s->xdgOutputs, o->output);
            zxdg_output_v1_add_listener(o->xdg, &xdgOutputListener, o.get());
        }
        if (!s->roundtrip()) {
            *error = QStringLiteral("the Wayland compositor does not answer");
            return nullptr;
        }
    }
    if (forScreencopy && (!s->screencopy || !s->shm)) {
        *error = QStringLiteral("the compositor offers no screen copy");
        return nullptr;
    }
    return s;
}

// Progress of one capture: the callbacks set it while captureFrame waits in dispatchUntil and
// tests it.
struct Frame {
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    bool haveBuffer = false, buffersDone = false, ready = false, failed = false;
    std::uint32_t flags = 0;
};

// Both formats keep red, green and blue where QImage::Format_RGB32 reads them, so captureFrame can
// wrap the memory without converting it. Accepting another format here means changing the image
// format there.
bool supportedFormat(std::uint32_t format) {
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
}

// In protocol order: buffer, flags, ready, failed, damage, dmabuf offer, buffers done.
const zwlr_screencopy_frame_v1_listener frameListener = {
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
       std::uint32_t height, std::uint32_t stride) {
        auto* f = static_cast<Frame*>(data);
        // The first supported offer wins and later ones are ignored. Assigning the whole struct
        // also resets the progress flags, which is fine as offers come before any copy.
        if (!f->haveBuffer && supportedFormat(format)) {
            *f = Frame{format, width, height, stride, true, false, false, false, 0};
        }
    },
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
        static_cast<Frame*>(data)->flags = flags;
    },
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
        static_cast<Frame*>(data)->ready = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->failed = true; },
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
       std::uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->buffersDone = true; },
};

// Shared memory the compositor writes the frame into; the image keeps the mapping.
struct Mapping {
    // MAP_FAILED, not null, stands for "not mapped", as it is what mmap itself returns on failure.
    void* data = MAP_FAILED;
    size_t size = 0;
};

} // namespace

// The reason is gathered in a local string because here `error` may be null. Outputs that never
// got a name are left out.
std::optional<QList<OutputGeometry>> waylandOutputs(QString* error) {
    QString why;
    const auto s = openSession(&why, false);
    if (!s || !s->xdgOutputs) {
        if (error)
            *error = s ? QStringLiteral("the compositor does not describe its outputs") : why;
        return std::nullopt;
    }
    QList<OutputGeometry> layout;
    for (const auto& o : s->outputs)
        if (!o->name.isEmpty())
            layout.append({o->name, QRect(o->position, o->logicalSize), o->pixelSize});
    return layout;
}

// Opens and closes a full session, so true means both the screen copy manager and wl_shm were
// bound. It blocks meanwhile: up to three roundtrips of at most 3 s each, 9 s at worst.
bool WlrScreencopyCapturer::available() {
    QString error;
    return openSession(&error) != nullptr;
}

std::optional<ShareableContent> WlrScreencopyCapturer::fetchContent(QString* error) {
    const auto s = openSession(error);
    if (!s)
        return std::nullopt;
    ShareableContent content;
    // The rectangle joins a logical position to a pixel size: a 3840x2160 output at scale 2,
    // placed at 1920,0, gives 1920,0 3840x2160 although it covers 1920x1080 logically.
    // Neighbouring rectangles may therefore overlap.
    for (const auto& o : s->outputs)
        if (!o->name.isEmpty())
            content.displays.append(DisplayTarget{o->name, QRect(o->position, o->pixelSize)});
    return content;
}

// Works in two steps: the compositor first says what buffer it wants, then copies into the one
// made here. The output is found again by name, since each call has its own connection. The
// requested size is ignored; the image has the size the compositor announced.
FrameResult WlrScreencopyCapturer::captureFrame(const DisplayTarget& display, QSize) {
    QString error;
    const auto s = openSession(&error);
    if (!s)
        return {{}, error};
    Output* output = nullptr;
    for (const auto& o : s->outputs)
        if (o->name == display.name)
            output = o.get();
    if (!output)
        return {{}, QStringLiteral("no output named ") + display.name};

    // The listener writes into this local, so every return below must destroy the handle first.
    Frame frame;
    // The 0 leaves the mouse cursor out of the picture.
    zwlr_screencopy_frame_v1* handle =
        zwlr_screencopy_manager_v1_capture_output(s->screencopy, 0, output->output);
    zwlr_screencopy_frame_v1_add_listener(handle, &frameListener, &frame);
    // Version 3 lists every buffer type and then says so; older ones offer one shm buffer.
    const bool offered = s->dispatchUntil([&] {
        return frame.failed ||
               (frame.haveBuffer && (s->screencopyVersion < 3 || frame.buffersDone));
    });
    if (!offered || frame.failed || !frame.haveBuffer) {
        zwlr_screencopy_frame_v1_destroy(handle);
        return {{}, QStringLiteral("the compositor offered no frame buffer for ") + display.name};
    }

    Mapping map;
    // Widened before multiplying, so the product is not cut to 32 bits. A stride of 7680 and 1080
    // rows make 8294400 bytes; the stride may exceed four bytes times the width.
    map.size = static_cast<size_t>(frame.stride) * frame.height;
    const int fd = memfd_create("karvo-frame", MFD_CLOEXEC);
    // A new memfd is empty, and touching mapped pages beyond its end would raise SIGBUS, so it
    // gets its length first.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(map.size)) != 0) {
        if (fd >= 0)
            close(fd);
        zwlr_screencopy_frame_v1_destroy(handle);
        return {{}, QStringLiteral("cannot make shared memory for the frame")};
    }
    // MAP_SHARED makes the compositor's writes visible here. A failed mapping is caught only after
    // the copy, together with the other failures.
    map.data = mmap(nullptr, map.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    wl_shm_pool* pool = wl_shm_create_pool(s->shm, fd, static_cast<std::int32_t>(map.size));
    // The mapping and the pool each hold the memory by now, so the descriptor is no longer needed.
    close(fd);
    wl_buffer* buffer = wl_shm_pool_create_buffer(
        pool, 0, static_cast<std::int32_t>(frame.width), static_cast<std::int32_t>(frame.height),
        static_cast<std::int32_t>(frame.stride), frame.format);
    // The buffer keeps the pool's memory alive on the compositor's side.
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(handle, buffer);
    // The pixels are complete only once ready is set; the flags event comes before it, so the
    // flags are settled by then too.
    const bool copied = s->dispatchUntil([&] { return frame.ready || frame.failed; });
    wl_buffer_destroy(buffer);
    zwlr_screencopy_frame_v1_destroy(handle);
    wl_display_flush(s->display);
    if (!copied || !frame.ready || map.data == MAP_FAILED) {
        if (map.data != MAP_FAILED)
            munmap(map.data, map.size);
        return {{}, QStringLiteral("the compositor did not copy ") + display.name};
    }

    // The image outlives this function and the connection, so the mapping's record moves to the
    // heap. Qt calls the cleanup function when the last QImage sharing these pixels goes, and that
    // unmaps them and frees the record.
    auto* heldMap = new Mapping(map);
    QImage image(
        static_cast<uchar*>(map.data), static_cast<int>(frame.width),
        static_cast<int>(frame.height), static_cast<qsizetype>(frame.stride), QImage::Format_RGB32,
        [](void* info) {
            auto* m = static_cast<Mapping*>(info);
            munmap(m->data, m->size);
            delete m;
        },
        heldMap);
    // The rows came bottom first. mirrored makes a flipped copy with its own memory, and the
    // assignment lets go of the mapped original.
    if (frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT)
        image = image.mirrored(false, true);
    return {image, {}};
}

} // namespace karvo
