// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DisplayCapturer.h"
#include "platform/wayland/PortalLayout.h"

#include <QMutex>

#include <functional>

namespace karvo {

// The desktop's screenshot portal: one image of the whole layout per capture, taken when the
// capture asks for its displays and cut into one frozen image per output at the output's
// pixel size. Where the portal renders every output at one factor, an output of a smaller
// scale comes back resampled: only screen copy is exact there.
class PortalScreenshotCapturer final : public DisplayCapturer {
public:
    // onRefused runs (on the capturing thread) when the user or the desktop says no.
    explicit PortalScreenshotCapturer(std::function<void()> onRefused);

    std::optional<ShareableContent> fetchContent(QString* error) override;
    FrameResult captureFrame(const DisplayTarget& display, QSize pixelSize) override;
    QImage grabFallback(const DisplayScreen&) override { return {}; }

private:
    std::function<void()> onRefused_;
    QMutex mutex_;
    QList<OutputGeometry> layout_; // of the last screenshot
    QImage shot_;
};

} // namespace karvo
