// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DisplayCapturer.h"

#include <functional>
#include <memory>
#include <mutex>

namespace karvo {

// Freezes displays with MIT-SHM GetImage of the root window over each RandR monitor's
// rectangle, plain GetImage where shared memory does not work. Holds its own X connection so
// captures may run on worker threads, and makes a new one when that connection breaks.
class X11DisplayCapturer final : public DisplayCapturer {
public:
    X11DisplayCapturer();
    ~X11DisplayCapturer() override;

    std::optional<ShareableContent> fetchContent(QString* error) override;
    FrameResult captureFrame(const DisplayTarget& display, QSize pixelSize) override;
    QImage grabFallback(const DisplayScreen& screen) override;

    // Called, on any thread, when the last frame still using a pooled segment is released;
    // it must be quick and must not call back into the capturer.
    void setFramesReleased(std::function<void()> callback);
    // Lets the server drop the segments the latest capture did not need.
    void releaseUnneeded();

    struct Connection;
    struct Notifier;

private:
    std::shared_ptr<Connection> connection(QString* error, bool* reconnected);

    std::mutex mutex_;
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<Notifier> notifier_;
};

} // namespace karvo
