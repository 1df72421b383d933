#pragma once

#include "platform/DisplayCapturer.h"

#include <memory>

namespace karvo {

// Freezes displays with MIT-SHM GetImage of the root window over each RandR monitor's
// rectangle. Holds its own X connection so captures may run on worker threads.
class X11DisplayCapturer final : public DisplayCapturer {
public:
    X11DisplayCapturer();
    ~X11DisplayCapturer() override;

    std::optional<ShareableContent> fetchContent(QString* error) override;
    FrameResult captureFrame(const DisplayTarget& display, QSize pixelSize) override;
    QImage grabFallback(const DisplayScreen& screen) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace karvo
