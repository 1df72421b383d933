// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

namespace karvo {

// Whether the windows of ours that were hidden are off the screen at the display server, not
// just asked to go: a window system takes hide requests in a buffer and handles them later,
// and a window manager unmaps its frame around a window later still. A freeze made before
// then holds them.
class WindowsOffScreen {
public:
    virtual ~WindowsOffScreen() = default;
    // Sends the requests made so far (hides among them) to the server now, without waiting.
    virtual void flush() = 0;
    // Calls `done` from the event loop once every hidden window of this program has left the
    // screen, or after a bound where a window manager never lets its frame go; never once
    // `context` is gone.
    virtual void whenGone(QObject* context, std::function<void()> done) = 0;
};

// The toolkit's round trip, where a server takes requests in order and keeps no frames of its
// own around a window (Wayland).
class SyncWindowsOffScreen final : public WindowsOffScreen {
public:
    void flush() override;
    void whenGone(QObject* context, std::function<void()> done) override;
};

} // namespace karvo
