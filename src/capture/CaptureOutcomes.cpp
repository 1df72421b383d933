// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CaptureOutcomes.h"

#include "core/Continuation.h"
#include "core/Geometry.h"
#include "core/Log.h"
#include "core/SelectionCallbacks.h"

#include <QStringBuilder>
#include <QtConcurrent>

#include <new>

namespace karvo {
namespace {

const QString kCheckIcon = QStringLiteral("checkmark.circle.fill");
const QString kCrossIcon = QStringLiteral("xmark.circle.fill");
const QString kTextIcon = QStringLiteral("doc.text");
constexpr int kPreviewSeconds = 20;
// Both text outcomes, words copied and none found, wait this long before they end the capture.
constexpr int kTextOutcomeDelayMs = 50;

// Selections are in logical units, screenshots in device pixels. At scale 2, a rectangle at (10,
// 20) of 300 by 100 becomes one at (20, 40) of 600 by 200. Nothing is rounded here: a width of 33
// at scale 1.5 gives 49.5.
QRectF toPixels(const QRectF& r, double scale) {
    return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
}

void printNoScreenshot() {
    printLine(QStringLiteral("No screenshot found for this screen"));
}

// What the pool hands back. Both jobs catch running out of memory, so that every request
// comes back and the ones behind it in line are not held up.
struct CopiedImage {
    QImage image;
    // Empty after running out of memory. The image may be set even then, if it was made before the
    // encoding failed.
    QByteArray png;
};

struct SavedImage {
    QImage image;
    QByteArray png;
    bool isEncoded = false;
    SaveResult save;
};

CopiedImage encodeCopy(const std::function<QImage()>& makeImage) {
    CopiedImage copy;
    try {
        copy.image = makeImage();
        copy.png = clipboardPng(copy.image);
    } catch (const std::bad_alloc&) {
        copy.png.clear();
    }
    return copy;
}

// Saved files are compressed harder than the clipboard's, which takes seconds for a large
// photo-like display.
SavedImage encodeAndWrite(const std::function<QImage()>& makeImage, const SaveTarget& target,
                          SaveReservations& held) {
    SavedImage saved;
    saved.save.target = target;
    try {
        saved.image = makeImage();
        const QByteArray data = pngData(saved.image);
        if (!data.isEmpty()) {
            saved.isEncoded = true;
            saved.save = writeSave(data, target, held);
            saved.png = data;
            return saved;
        }
    } catch (const std::bad_alloc&) {
        saved.isEncoded = false;
    }
    held.release(target);
    return saved;
}

} // namespace

CaptureOutcomes::CaptureOutcomes(OutcomeEnvironment environment, CaptureSession& session,
                                 QObject* parent)
    : QObject(parent), env_(std::move(environment)), session_(session) {}

CaptureOutcomes::~CaptureOutcomes() = default;

void CaptureOutcomes::captureEnded() {
    selectedRect_.reset();
    selectedScreen_.reset();
    detectedTextRegions_.clear();
    // Its words would change nothing now, and it would keep the cores from the next capture.
    recognitionStop_.request_stop();
    auto held = std::move(heldFeedback_);
    heldFeedback_.clear();
    for (const auto& show : held)
        show();
}

void CaptureOutcomes::afterCapture(std::function<void()> show) {
    if (session_.isCapturing())
        heldFeedback_.push_back(std::move(show));
    else
        show();
}

void CaptureOutcomes::hideFeedback() {
    if (env_.toast)
        env_.toast->dismiss();
    fire(env_.hidePreview);
}

// The rectangle is stored before the work starts because textRecognized compares its result with
// it. Finishing a resized selection replaces it, which makes the result for the earlier one stale.
void CaptureOutcomes::selectionFinished(const QRectF& rect, const DisplayScreen& screen) {
    selectedRect_ = rect;
    selectedScreen_ = screen;
    printLine(QStringLiteral("Selection complete: ") % geom::formatRect(rect) %
              QStringLiteral(" on screen ") % screen.name);
    // Every other mode needs the words first; textRecognized then decides between copying them and
    // showing them.
    if (session_.captureMode() == CaptureMode::copyImage)
        copyImage(rect, screen);
    else
        recognizeText(rect, screen);
}

void CaptureOutcomes::copyImage(const QRectF& rect, const DisplayScreen& screen) {
    const CapturedDisplay* display = session_.capturedDisplayFor(screen);
    if (!display) {
        printNoScreenshot();
        return;
    }
    const QRectF pixels = toPixels(rect, screen.scale);
    const QImage frozen = display->screenshot; // shared, outlives endCapture
    session_.endCapture();
    // The encoder first: the paste waits for it, not for the toast or the sound.
    copyToClipboard(
        [frozen, pixels, size = rect.size()] { return cropImage(frozen, pixels, size); }, true,
        screen);
    showToast(tr("Image copied to clipboard"), kCheckIcon, screen);
    playCopySound();
}

void CaptureOutcomes::copyAnnotatedImage(const QImage& image) {
    const std::optional<DisplayScreen> screen = annotatedFeedbackScreen();
    session_.endCapture();
    copyToClipboard([image] { return image; }, false, screen);
    showToast(tr("Image copied to clipboard"), kCheckIcon, screen);
    playCopySound();
}

void CaptureOutcomes::copyToClipboard(std::function<QImage()> makeImage, bool isCrop,
                                      const std::optional<DisplayScreen>& screen) {
    // Encoding a large display takes tens of milliseconds: on the pool, so that the overlays
    // leave and the toast moves meanwhile.
    const RequestOrder::Ticket ticket = clipboardOrder_.take();
    continueOnMainThread(QtConcurrent::run(&encodeCopy, std::move(makeImage)), this,
                         [this, ticket, isCrop, screen](const CopiedImage& copy) {
                             clipboardOrder_.finish(ticket, [this, copy, isCrop, screen] {
                                 if (isCrop && copy.image.isNull()) {
                                     printLine(QStringLiteral("Failed to crop image"));
                                     afterCapture([this, screen] {
                                         showToast(tr("Failed to copy image"), kCrossIcon, screen);
                                     });
                                     return;
                                 }
                                 if (env_.clipboard &&
                                     !offerPngOnClipboard(copy.png, *env_.clipboard)) {
                                     // An empty clipboard is not a copy: say so, and offer no
                                     // preview of it.
                                     afterCapture([this, screen] {
                                         showToast(tr("Failed to copy image"), kCrossIcon, screen);
                                     });
                                     return;
                                 }
                                 afterCapture([this, image = copy.image, png = copy.png] {
                                     showPreview(image, png);
                                 });
                             });
                         });
}

void CaptureOutcomes::copyAllText() {
    if (!detectedTextRegions_.isEmpty()) {
        copyText(detectedTextRegions_);
        return;
    }
    showToast(tr("No text detected"), kCrossIcon, selectedScreen_);
}

void CaptureOutcomes::copySelectedText(const TextRegions& words) {
    // An empty list has no effect, as copyText returns before it touches the clipboard or the
    // capture.
    copyText(words);
}

void CaptureOutcomes::saveImage(const QRectF& rect, const DisplayScreen& screen) {
    const CapturedDisplay* display = session_.capturedDisplayFor(screen);
    if (!display) {
        printNoScreenshot();
        return;
    }
    const QRectF pixels = toPixels(rect, screen.scale);
    const SaveTarget target = reserveSaveTarget();
    const QImage frozen = display->screenshot;
    session_.endCapture();
    showToast(tr("Saved to %1").arg(target.fileName), kCheckIcon, screen);
    playCopySound();
    writeSavedImage(
        [frozen, pixels, size = rect.size()] { return cropImage(frozen, pixels, size); }, true,
        target, screen);
}

void CaptureOutcomes::saveAnnotatedImage(const QImage& image) {
    const SaveTarget target = reserveSaveTarget();
    const std::optional<DisplayScreen> screen = annotatedFeedbackScreen();
    session_.endCapture();
    showToast(tr("Saved to %1").arg(target.fileName), kCheckIcon, screen);
    playCopySound();
    writeSavedImage([image] { return image; }, false, target, screen);
}

// Both callers ask before endCapture, since the first choice comes from the session's overlays. An
// overlay screen without a name is passed over for the main one.
std::optional<DisplayScreen> CaptureOutcomes::annotatedFeedbackScreen() const {
    // The annotated outcomes carry no screen: the first overlay's, else the main one.
    if (auto first = session_.firstOverlayScreen(); first && !first->name.isEmpty())
        return first;
    if (!env_.screens)
        return std::nullopt;
    if (auto main = env_.screens->mainScreen())
        return main;
    const QList<DisplayScreen> all = env_.screens->screens();
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

void CaptureOutcomes::recognizeText(const QRectF& rect, const DisplayScreen& screen) {
    const CapturedDisplay* display = session_.capturedDisplayFor(screen);
    if (!display) {
        printNoScreenshot();
        return;
    }
    if (!session_.overlayFor(screen)) {
        printLine(QStringLiteral("No overlay window found for this screen"));
        return;
    }
    const QImage image = cropImage(display->screenshot, toPixels(rect, screen.scale), rect.size());
    if (image.isNull()) {
        showToast(tr("Failed to process image"), kCrossIcon, screen);
        return;
    }
    const std::uint64_t generation = session_.generation();
    env_.scheduler->singleShot(0, this, [this, image, rect, screen, generation] {
        if (!session_.isCurrent(generation))
            return;
        if (!env_.ocr) {
            textRecognized({}, rect, screen, generation);
            return;
        }
        // A newer selection's words replace this one's: the older recognition is of no use.
        recognitionStop_.request_stop();
        recognitionStop_ = std::stop_source();
        continueOnMainThread(env_.ocr->recognizeText(image, recognitionStop_.get_token()), this,
                             [this, rect, screen, generation](const TextRegions& words) {
                                 textRecognized(words, rect, screen, generation);
                             });
    });
}

void CaptureOutcomes::textRecognized(const TextRegions& words, const QRectF& rect,
                                     const DisplayScreen& screen, std::uint64_t generation) {
    // A result that arrives after its capture ended changes nothing of a later one, nor does
    // one for a selection that has been resized since.
    if (!session_.isCurrent(generation) || selectedRect_ != rect)
        return;
    if (!words.isEmpty()) {
        detectedTextRegions_ = words;
        if (session_.captureMode() == CaptureMode::copyText)
            copyText(detectedTextRegions_);
        else if (Overlay* window = session_.overlayFor(screen))
            window->showTextRegions(words);
        return;
    }
    if (session_.captureMode() != CaptureMode::copyText)
        return; // earlier words of this capture stay
    showToast(tr("No text detected"), kCrossIcon, screen);
    env_.scheduler->singleShot(kTextOutcomeDelayMs, this, [this, generation] {
        if (session_.isCurrent(generation))
            session_.endCapture();
    });
}

void CaptureOutcomes::copyText(const TextRegions& words) {
    if (words.isEmpty())
        return;
    if (env_.clipboard) {
        // Behind any image copy still being encoded, so that this text is what stays.
        clipboardOrder_.finish(clipboardOrder_.take(), [this, text = clipboardText(words)] {
            copyTextToPasteboard(text, *env_.clipboard);
        });
    }
    const std::uint64_t generation = session_.generation();
    const std::optional<DisplayScreen> screenNow = selectedScreen_;
    env_.scheduler->singleShot(kTextOutcomeDelayMs, this, [this, generation, screenNow] {
        std::optional<DisplayScreen> screen = screenNow;
        // Ended meanwhile (or a new capture began): the text is copied all the same, but
        // this must not end someone else's capture.
        if (session_.isCurrent(generation)) {
            screen = selectedScreen_;
            session_.endCapture();
        }
        afterCapture(
            [this, screen] { showToast(tr("Text copied to clipboard"), kTextIcon, screen); });
    });
}

// Each call holds a file name, so a caller must go on to writeSavedImage, whose worker uses the
// name or gives it back.
SaveTarget CaptureOutcomes::reserveSaveTarget() {
    const std::optional<QString> stored =
        env_.saveFolderPath ? env_.saveFolderPath() : std::optional<QString>();
    const QDateTime time = env_.now ? env_.now() : QDateTime::currentDateTime();
    return reservations_->reserve(stored, time);
}

void CaptureOutcomes::writeSavedImage(std::function<QImage()> makeImage, bool isCrop,
                                      const SaveTarget& target,
                                      const std::optional<DisplayScreen>& screen) {
    const RequestOrder::Ticket ticket = saveOrder_.take();
    // The request's name stays held until its file exists, so that no other save takes it.
    // The worker touches nothing of this object: it shares the reservations only.
    const std::shared_ptr<SaveReservations> held = reservations_;
    auto work = [makeImage = std::move(makeImage), target, held] {
        return encodeAndWrite(makeImage, target, *held);
    };
    // On the next turn, after the event that asked for it; the worker reports in request
    // order, whichever finishes first.
    env_.scheduler->singleShot(
        0, this,
        [this, ticket, isCrop, screen, work = std::move(work),
         requestedName = target.fileName]() mutable {
            continueOnMainThread(
                QtConcurrent::run(std::move(work)), this,
                [this, ticket, isCrop, screen, requestedName](const SavedImage& saved) {
                    saveOrder_.finish(ticket, [this, saved, isCrop, screen, requestedName] {
                        const auto toast = [this, screen](const QString& message,
                                                          const QString& icon) {
                            afterCapture([this, screen, message, icon] {
                                showToast(message, icon, screen);
                            });
                        };
                        if (isCrop && saved.image.isNull()) {
                            printLine(QStringLiteral("Failed to crop image"));
                            toast(tr("Failed to save image"), kCrossIcon);
                            return;
                        }
                        if (!saved.isEncoded) {
                            toast(tr("Failed to create image"), kCrossIcon);
                            return;
                        }
                        if (saved.save.result != WriteResult::written) {
                            printLine(QStringLiteral("Failed to save image: ") % saved.save.error);
                            toast(tr("Failed to save image"), kCrossIcon);
                            return;
                        }
                        const SaveTarget& written = saved.save.target;
                        if (written.fileName != requestedName)
                            toast(tr("Saved to %1").arg(written.fileName), kCheckIcon);
                        afterCapture([this, image = saved.image, png = saved.png] {
                            showPreview(image, png);
                        });
                        if (env_.notifications)
                            env_.notifications->notifySaved(written.fileName, written.url());
                    });
                });
        });
}

// Toast, sound, clipboard, recognizer and notifications may each be null, and the outcome then
// goes on without them. The scheduler is used unchecked and must be set.
void CaptureOutcomes::showToast(const QString& message, const QString& icon,
                                const std::optional<DisplayScreen>& screen) {
    if (env_.toast)
        env_.toast->show(message, icon, screen);
}

void CaptureOutcomes::playCopySound() {
    if (env_.sound)
        env_.sound->playCopySound();
}

void CaptureOutcomes::showPreview(const QImage& image, const QByteArray& png) {
    // The bytes made on the pool: the drag hands them on as they are, without encoding again.
    fire(env_.showPreview, image, png, kPreviewSeconds);
}

} // namespace karvo
