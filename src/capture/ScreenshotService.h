// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/DisplayCaptureService.h"
#include "core/WorkInFlight.h"
#include "platform/DisplayCapturer.h"

namespace karvo {

// Freezes one display at its full pixel size without the pointer: the window system's
// still-image facility first, the toolkit's screen grab when that fails.
class ScreenshotService final : public DisplayCaptureService {
public:
    explicit ScreenshotService(DisplayCapturer& capturer);
    // Waits for a warm-up still running on the pool, which nobody else waits for: it uses the
    // capturer and this object (a program quitting a second after its start).
    ~ScreenshotService() override;
    ScreenshotService(const ScreenshotService&) = delete;
    ScreenshotService& operator=(const ScreenshotService&) = delete;

    QFuture<std::optional<ShareableContent>> fetchShareableContent() override;
    QFuture<std::optional<CapturedDisplay>>
    captureDisplay(const DisplayScreen& screen, const std::optional<ShareableContent>& content,
                   const QList<quint32>& excludedWindows) override;

    // Freezes every display once and drops the frames, off the main thread, so that the
    // first real capture finds its shared memory already faulted in.
    void warmUp();

    // The same work, on the calling thread.
    std::optional<CapturedDisplay> captureDisplayNow(const DisplayScreen& screen,
                                                     std::optional<ShareableContent> content,
                                                     const QList<quint32>& excludedWindows);
    std::optional<CapturedDisplay> captureWithWindowList(const DisplayScreen& screen,
                                                         const QList<quint32>& excludedWindows);

private:
    DisplayCapturer& capturer_;
    WorkInFlight warmUps_;
};

} // namespace karvo
