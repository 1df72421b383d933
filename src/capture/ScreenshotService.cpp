// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ScreenshotService.h"

#include "core/Log.h"

#include <QStringBuilder>
#include <QtConcurrent>

namespace karvo {

// Runs the capturer's blocking calls on Qt's thread pool and hands the results back as futures. A
// capture finds its display in the shareable content, asks the capturer for a frame and turns to
// the capturer's fallback grab when the content or the frame cannot be had. Both ways end in an
// image whose device pixel ratio is the screen's scale. The capturer is held by reference and used
// from pool threads, so it must outlive this object and its tasks.
ScreenshotService::ScreenshotService(DisplayCapturer& capturer) : capturer_(capturer) {}

ScreenshotService::~ScreenshotService() {
    warmUps_.waitUntilDone();
}

QFuture<std::optional<ShareableContent>> ScreenshotService::fetchShareableContent() {
    return QtConcurrent::run([this]() -> std::optional<ShareableContent> {
        QString error;
        return capturer_.fetchContent(&error);
    });
}

QFuture<std::optional<CapturedDisplay>>
ScreenshotService::captureDisplay(const DisplayScreen& screen,
                                  const std::optional<ShareableContent>& content,
                                  const QList<quint32>& excludedWindows) {
    // The task takes copies, since the caller's references may be gone before the pool runs it. It
    // also uses this object, which must live until the future has finished.
    return QtConcurrent::run([this, screen, content, excludedWindows] {
        return captureDisplayNow(screen, content, excludedWindows);
    });
}

// The token is taken on the calling thread and travels in the task, so a warm-up that is still
// queued counts as in flight too.
void ScreenshotService::warmUp() {
    (void)QtConcurrent::run([this, token = warmUps_.token()] {
        QString error;
        const auto content = capturer_.fetchContent(&error);
        if (!content)
            return;
        for (const DisplayTarget& display : content->displays)
            (void)capturer_.captureFrame(display, display.nativeRect.size());
    });
}

std::optional<CapturedDisplay>
ScreenshotService::captureDisplayNow(const DisplayScreen& screen,
                                     std::optional<ShareableContent> content,
                                     const QList<quint32>& excludedWindows) {
    auto fallBack = [&](const QString& error) {
        printLine(QStringLiteral("ScreenCaptureKit capture failed for screen: ") % error %
                  QStringLiteral(", falling back"));
        return captureWithWindowList(screen, excludedWindows);
    };
    // Content fetched once can serve several displays; without it, each call fetches its own here.
    if (!content) {
        QString error;
        content = capturer_.fetchContent(&error);
        if (!content)
            return fallBack(error);
    }
    if (screen.name.isEmpty()) {
        printLine(QStringLiteral("Could not get display ID for screen"));
        return std::nullopt;
    }
    // Name and X screen must both match. A miss ends the capture without the fallback, unlike a
    // failed fetch or a null frame.
    const auto it = std::find_if(content->displays.cbegin(), content->displays.cend(),
                                 [&](const DisplayTarget& d) {
                                     return d.name == screen.name && d.xScreen == screen.xScreen;
                                 });
    if (it == content->displays.cend()) {
        printLine(QStringLiteral("Could not find SCDisplay for display ") % screen.name);
        return std::nullopt;
    }
    // Override-redirect overlays are the only windows we would exclude, and the capture
    // happens before any is mapped: the list only matters to the fallback.
    const QSize pixelSize(static_cast<int>(screen.frame.width() * screen.scale),
                          static_cast<int>(screen.frame.height() * screen.scale));
    // The size is in device pixels with fractions cut off: a frame 1366 wide at scale 1.25 gives
    // 1707.5, so 1707 is asked for.
    FrameResult frame = capturer_.captureFrame(*it, pixelSize);
    if (frame.image.isNull())
        return fallBack(frame.error);
    frame.image.setDevicePixelRatio(screen.scale);
    return CapturedDisplay{screen, *it, frame.image};
}

std::optional<CapturedDisplay> ScreenshotService::captureWithWindowList(const DisplayScreen& screen,
                                                                        const QList<quint32>&) {
    QImage image = capturer_.grabFallback(screen);
    if (image.isNull()) {
        printLine(QStringLiteral("Failed to capture screen via fallback"));
        return std::nullopt;
    }
    // These two formats pass unchanged; others become RGB32.
    if (image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);
    // A conversion that cannot get its memory returns a null image, hence the second check.
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(screen.scale);
    return CapturedDisplay{screen, std::nullopt, image};
}

} // namespace karvo
