// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/OverlayController.h"

#include "core/Continuation.h"
#include "core/CrossCursor.h"
#include "core/Geometry.h"
#include "core/Log.h"

#include <QPointer>

namespace karvo {

// The outcomes are built from the member env_, not from the parameter, which has been moved from
// by then. This relies on env_ being declared before outcomes_.
OverlayController::OverlayController(CaptureEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)),
      outcomes_(std::make_unique<CaptureOutcomes>(env_, static_cast<CaptureSession&>(*this))) {}

OverlayController::~OverlayController() = default;

void OverlayController::beginCapture(CaptureMode mode) {
    if (isCapturing_ || !overlayWindows_.empty())
        return;
    if (!env_.permission->hasScreenRecordingPermission()) {
        fire(env_.showPermissionWindow);
        return;
    }
    isCapturing_ = true;
    captureMode_ = mode;
    const std::uint64_t generation = ++generation_;

    const QList<DisplayScreen> screens = env_.screens->screens();
    const QPointF pointer = env_.screens->pointerPosition();
    std::optional<DisplayScreen> start;
    for (const DisplayScreen& s : screens) {
        // Half-open: a point on the edge between two monitors belongs to the one it starts.
        if (geom::contains(s.frame, pointer)) {
            start = s;
            break;
        }
    }
    if (!start)
        start = env_.screens->mainScreen();
    if (!start && !screens.isEmpty())
        start = screens.first();
    if (!start) {
        // No display at all: there is nothing to freeze.
        printLine(QStringLiteral("Failed to capture cursor's screen"));
        isCapturing_ = false;
        return;
    }

    freezeWhenClear(generation, *start, screens);
}

void OverlayController::freezeWhenClear(std::uint64_t generation, const DisplayScreen& start,
                                        const QList<DisplayScreen>& screens) {
    // Nothing of ours may be in the picture: the overlays of a capture that just ended, the
    // toast, the preview. Asked to hide is not enough: the freeze waits until the window
    // system has them off the screen. The recognition of an earlier capture was asked to
    // stop as it ended.
    outcomes_->hideFeedback();
    if (!env_.windows) {
        freeze(generation, start, screens);
        return;
    }
    env_.windows->whenGone(this, [this, generation, start, screens] {
        if (isCurrent(generation))
            freeze(generation, start, screens);
    });
}

void OverlayController::freeze(std::uint64_t generation, const DisplayScreen& start,
                               const QList<DisplayScreen>& screens) {
    continueOnMainThread(
        env_.capture->fetchShareableContent(), this,
        [this, generation, start, screens](std::optional<ShareableContent> content) {
            if (!isCurrent(generation))
                return;
            if (!content || content->displays.isEmpty()) {
                startFailed(QStringLiteral(
                    "Failed to get shareable content - check screen recording permission"));
                return;
            }
            continueOnMainThread(
                env_.capture->captureDisplay(start, content, {}), this,
                [this, generation, content, start,
                 screens](std::optional<CapturedDisplay> display) {
                    if (!isCurrent(generation))
                        return;
                    if (!display) {
                        startFailed(QStringLiteral("Failed to capture cursor's screen"));
                        return;
                    }
                    openFirstOverlay(generation, std::move(*display), content, start, screens);
                });
        });
}

void OverlayController::startFailed(const QString& line) {
    printLine(line);
    isCapturing_ = false;
    outcomes_->captureEnded();
}

// This overlay joins the list before any other display is requested, which is why
// firstOverlayScreen finds it at the front. The others follow in the order their images arrive.
void OverlayController::openFirstOverlay(std::uint64_t generation, CapturedDisplay display,
                                         const std::optional<ShareableContent>& content,
                                         const DisplayScreen& start,
                                         const QList<DisplayScreen>& screens) {
    addOverlay(std::move(display));
    Overlay* first = overlayWindows_.back().get();
    fire(env_.firstOverlayShown);

    // Must be read before activate takes the focus, or endCapture would hand the focus back to the
    // overlay.
    previousApp_ = env_.activation->frontmostWindow();
    first->activate();

    env_.cursor->push(crossCursor());
    env_.cursor->set(crossCursor());
    cursorPushed_ = true;
    QPointer<OverlayController> self(this);
    // Sets the cross again at 10, 30, 50 and so on up to 150 ms, eight times, so that a cursor
    // changed while the window comes up does not stay.
    for (int ms = 10; ms <= 150; ms += 20) {
        env_.scheduler->singleShot(ms, this, [self] {
            if (self)
                self->env_.cursor->set(crossCursor());
        });
    }

    for (const DisplayScreen& screen : screens) {
        if (screen == start)
            continue;
        continueOnMainThread(env_.capture->captureDisplay(screen, content, {}), this,
                             [this, generation](std::optional<CapturedDisplay> other) {
                                 // A result for an ended or newer capture is dropped: no
                                 // overlay, no state.
                                 if (!isCurrent(generation) || !other)
                                     return;
                                 addOverlay(std::move(*other));
                             });
    }
}

// The window has to be made first, because the next step moves display away. The stored record is
// what capturedDisplayFor later finds.
void OverlayController::addOverlay(CapturedDisplay display) {
    auto window = makeOverlayWindow(display);
    capturedDisplays_.push_back(std::move(display));
    window->showFrozen();
    overlayWindows_.push_back(std::move(window));
}

std::unique_ptr<Overlay> OverlayController::makeOverlayWindow(const CapturedDisplay& display) {
    std::unique_ptr<Overlay> window = env_.makeOverlay(display.screenshot, display.screen);
    window->targetScreen = display.screen;
    window->captureMode = captureMode_;
    window->setViewCaptureMode(captureMode_);

    QPointer<OverlayController> self(this);
    // The callbacks that deliver a rectangle add a copy of their screen, as the rectangle alone
    // does not tell which display it belongs to.
    const DisplayScreen screen = display.screen;
    auto& cb = window->callbacks;
    cb.onCancel = [self] {
        if (self)
            self->endCapture();
    };
    cb.onSelectionComplete = [self, screen](const QRectF& r) {
        if (self)
            self->outcomes_->selectionFinished(r, screen);
    };
    cb.onCopyImage = [self, screen](const QRectF& r) {
        if (self)
            self->outcomes_->copyImage(r, screen);
    };
    cb.onCopyAnnotatedImage = [self](const QImage& image) {
        if (self)
            self->outcomes_->copyAnnotatedImage(image);
    };
    cb.onCopyAllText = [self] {
        if (self)
            self->outcomes_->copyAllText();
    };
    cb.onCopySelectedText = [self](const TextRegions& words) {
        if (self)
            self->outcomes_->copySelectedText(words);
    };
    cb.onSaveImage = [self, screen](const QRectF& r) {
        if (self)
            self->outcomes_->saveImage(r, screen);
    };
    cb.onSaveAnnotatedImage = [self](const QImage& image) {
        if (self)
            self->outcomes_->saveAnnotatedImage(image);
    };
    return window;
}

void OverlayController::endCapture() {
    if (cursorPushed_) {
        env_.cursor->pop();
        cursorPushed_ = false;
    }
    // Off the screen at once, before the focus goes back and before anything the outcome
    // does next (crop, encode, toast, sound): none of it may keep the overlays there. They
    // let go of the keyboard as they hide, and the unmaps go to the server now rather than
    // when the event loop next turns.
    auto windows =
        std::make_shared<std::vector<std::unique_ptr<Overlay>>>(std::move(overlayWindows_));
    overlayWindows_.clear();
    for (auto& w : *windows)
        w->dismiss();
    if (env_.windows)
        env_.windows->flush();
    if (previousApp_) {
        env_.activation->activate(*previousApp_);
        previousApp_.reset();
    }
    // Destroyed on the next turn: this may run inside one of their own event handlers.
    env_.scheduler->singleShot(0, this, [windows] {});
    capturedDisplays_.clear();
    isCapturing_ = false;
    outcomes_->captureEnded();
    captureMode_ = CaptureMode::normal;
    ++generation_;
}

// The pointer leads into the vector, so it holds only until another display is added or endCapture
// clears the list.
const CapturedDisplay* OverlayController::capturedDisplayFor(const DisplayScreen& screen) const {
    for (const CapturedDisplay& d : capturedDisplays_) {
        if (d.screen == screen)
            return &d;
    }
    return nullptr;
}

Overlay* OverlayController::overlayFor(const DisplayScreen& screen) const {
    for (const auto& w : overlayWindows_) {
        if (w->targetScreen == screen)
            return w.get();
    }
    return nullptr;
}

std::optional<DisplayScreen> OverlayController::firstOverlayScreen() const {
    if (overlayWindows_.empty())
        return std::nullopt;
    return overlayWindows_.front()->targetScreen;
}

} // namespace karvo
