// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/PortalScreenshotCapturer.h"

#include "core/Log.h"
#include "platform/portal/PortalScreenshot.h"
#include "platform/wayland/WlrScreencopyCapturer.h"

#include <QMutexLocker>

namespace karvo {
namespace {

// Long enough for a permission dialog to be answered.
constexpr int kPortalTimeoutMs = 120000;

} // namespace

PortalScreenshotCapturer::PortalScreenshotCapturer(std::function<void()> onRefused)
    : onRefused_(std::move(onRefused)) {}

std::optional<ShareableContent> PortalScreenshotCapturer::fetchContent(QString* error) {
    // The outputs are read first, so a failure here ends the capture before the portal is asked.
    const auto layout = waylandOutputs(error);
    if (!layout)
        return std::nullopt;
    PortalScreenshot shot = takePortalScreenshot(QDBusConnection::sessionBus(), kPortalTimeoutMs);
    if (shot.outcome != PortalScreenshot::Outcome::taken) {
        printLine(QStringLiteral("Screenshot portal: ") + shot.error);
        if (error)
            *error = shot.error;
        // The callback is for a refusal only; a timeout or an unreadable file is reported through
        // the error alone.
        if (shot.outcome == PortalScreenshot::Outcome::refused && onRefused_)
            onRefused_();
        return std::nullopt;
    }
    ShareableContent content;
    for (const OutputGeometry& o : *layout)
        content.displays.append(DisplayTarget{o.name, o.logical});
    // Locked only now, so the mutex is not held while the portal waits for the user. Layout and
    // image are replaced together because captureFrame cuts one by the other; a failed fetch
    // leaves the previous pair in place.
    QMutexLocker lock(&mutex_);
    layout_ = *layout;
    shot_ = std::move(shot.image);
    return content;
}

FrameResult PortalScreenshotCapturer::captureFrame(const DisplayTarget& display, QSize) {
    QMutexLocker lock(&mutex_);
    for (const OutputGeometry& o : layout_) {
        if (o.name != display.name)
            continue;
        // Each output is cut from the stored image without asking the portal again, so all frames
        // show the same moment.
        QImage image = cutOutput(shot_, layout_, o);
        if (image.isNull())
            return {{}, QStringLiteral("the portal's screenshot does not show ") + display.name};
        return {image, {}};
    }
    return {{}, QStringLiteral("no output named ") + display.name};
}

} // namespace karvo
