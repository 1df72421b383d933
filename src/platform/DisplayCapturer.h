// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CapturedDisplay.h"
#include "core/DisplayScreen.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>

namespace karvo {

// The displays the capture facility can freeze, fetched once per capture.
struct ShareableContent {
    QList<DisplayTarget> displays;
};

struct FrameResult {
    QImage image; // null on failure
    QString error;
};

// The window system's still-image facility. Every call may run on any thread.
class DisplayCapturer {
public:
    virtual ~DisplayCapturer() = default;
    virtual std::optional<ShareableContent> fetchContent(QString* error) = 0;
    // One frame of the display at exactly `pixelSize`, without the pointer.
    virtual FrameResult captureFrame(const DisplayTarget& display, QSize pixelSize) = 0;
    // The older path: whatever the toolkit's screen grab gives for this screen.
    virtual QImage grabFallback(const DisplayScreen& screen) = 0;
};

} // namespace karvo
