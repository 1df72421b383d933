// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/CaptureFakes.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace karvo::test {

// Capture fakes that move only when the test drives them. Capture and content requests hand out
// futures whose promises wait in lists until a finish call resolves them, content by age and
// captures by screen name. The windows fake and the overlays append to one shared log, so a test
// can check their order relative to each other. The rig owns the fakes and lends them to a
// controller; finishing or releasing something also drains the event loop, so queued continuations
// get to run before the call returns.
DisplayScreen fakeScreen(const QString& name, QRectF frame, double scale) {
    DisplayScreen s;
    s.name = name;
    s.frame = frame;
    s.scale = scale;
    return s;
}

QImage frozenImage(const DisplayScreen& screen, QRgb colour) {
    // Frame size times scale, with any fraction cut off: a 100 x 50 frame at scale 1.5 gives 150 x
    // 75 pixels.
    QImage image(static_cast<int>(screen.frame.width() * screen.scale),
                 static_cast<int>(screen.frame.height() * screen.scale), QImage::Format_RGB32);
    image.fill(colour);
    image.setDevicePixelRatio(screen.scale);
    return image;
}

QFuture<std::optional<ShareableContent>> FakeCaptureService::fetchShareableContent() {
    ++contentRequests;
    contentPromises_.push_back(std::make_unique<QPromise<std::optional<ShareableContent>>>());
    contentPromises_.back()->start();
    return contentPromises_.back()->future();
}

// Needs a pending request, as front() of an empty vector is undefined. The promise leaves the list
// before it finishes, so a continuation may ask for content again.
void FakeCaptureService::finishContent(std::optional<ShareableContent> content) {
    auto promise = std::move(contentPromises_.front());
    contentPromises_.erase(contentPromises_.begin());
    promise->addResult(std::move(content));
    promise->finish();
    drainEvents();
}

void FakeCaptureService::finishContentWith(const QList<DisplayScreen>& screens) {
    ShareableContent content;
    for (const DisplayScreen& s : screens)
        content.displays.append(DisplayTarget{s.name, s.frame.toRect()});
    finishContent(content);
}

QFuture<std::optional<CapturedDisplay>>
FakeCaptureService::captureDisplay(const DisplayScreen& screen,
                                   const std::optional<ShareableContent>&, const QList<quint32>&) {
    requested.append(screen.name);
    Pending p{screen, std::make_unique<QPromise<std::optional<CapturedDisplay>>>()};
    p.promise->start();
    // Taken before the move below, which leaves p.promise null.
    auto future = p.promise->future();
    pending_.push_back(std::move(p));
    return future;
}

void FakeCaptureService::finishCapture(const QString& name, bool succeed) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [&](const Pending& p) { return p.screen.name == name; });
    // A name with no pending capture is ignored, and events are not drained.
    if (it == pending_.end())
        return;
    Pending p = std::move(*it);
    pending_.erase(it);
    // Failure is also a result, an empty optional, so the future finishes with a value either way.
    if (succeed)
        p.promise->addResult(std::optional<CapturedDisplay>(
            CapturedDisplay{p.screen, DisplayTarget{p.screen.name, {}}, frozenImage(p.screen)}));
    else
        p.promise->addResult(std::optional<CapturedDisplay>());
    p.promise->finish();
    drainEvents();
}

void FakeWindowsOffScreen::flush() {
    log_->append(QStringLiteral("windows:flush"));
}

void FakeWindowsOffScreen::whenGone(QObject* context, std::function<void()> done) {
    ++waits;
    log_->append(QStringLiteral("windows:wait"));
    // Runs inside this call, before the caller gets control back, and without looking at the
    // context.
    if (!hold) {
        done();
        return;
    }
    held_.emplace_back(context, std::move(done));
}

void FakeWindowsOffScreen::release() {
    // The list is emptied first, so a callback that waits again is held for the next release and
    // does not disturb this loop.
    auto held = std::move(held_);
    held_.clear();
    for (auto& [context, done] : held) {
        // Null once the context is destroyed; its callback is then dropped.
        if (context)
            done();
    }
    drainEvents();
}

FakeOverlay::FakeOverlay(EventLog log, const DisplayScreen& screen, const QImage& img)
    : name(screen.name), image(img), log_(std::move(log)) {
    log_->append(QStringLiteral("make:") + name);
}

FakeOverlay::~FakeOverlay() = default;

void FakeOverlay::showFrozen() {
    isVisible = true;
    log_->append(QStringLiteral("show:") + name);
}
void FakeOverlay::activate() {
    isActive = true;
    log_->append(QStringLiteral("activate:") + name);
}
void FakeOverlay::deactivate() {
    isActive = false;
    log_->append(QStringLiteral("deactivate:") + name);
}
void FakeOverlay::dismiss() {
    isVisible = false;
    log_->append(QStringLiteral("dismiss:") + name);
}
void FakeOverlay::showTextRegions(const TextRegions& regions) {
    shownRegions = regions;
}

CaptureRig::CaptureRig() {
    setLineSink([this](const QString& line) { lines.append(line); });
}

CaptureRig::~CaptureRig() {
    // The sink captured this rig, so it must not outlive it.
    setLineSink({});
}

CaptureEnvironment CaptureRig::environment() {
    CaptureEnvironment env;
    // These point into the rig, which therefore has to outlive whatever uses the environment.
    env.screens = &screens;
    env.capture = &capture;
    env.permission = &permission;
    env.activation = &activation;
    env.cursor = &cursor;
    env.windows = &windows;
    env.scheduler = &clock;
    env.makeOverlay = [log = log](const QImage& image, const DisplayScreen& screen) {
        return std::make_unique<FakeOverlay>(log, screen, image);
    };
    env.showPermissionWindow = [this] { ++permissionWindowRequests; };
    return env;
}

FakeOverlay* CaptureRig::overlay(const OverlayController& controller, size_t index) const {
    if (index >= controller.overlayWindows().size())
        return nullptr;
    return dynamic_cast<FakeOverlay*>(controller.overlayWindows()[index].get());
}

void drainEvents() {
    // Handling one event can post another, hence several passes; a chain longer than they cover
    // may stay queued.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace karvo::test
