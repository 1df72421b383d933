// What the controller does with each decision of the selection editor: copy or save the
// image of a rectangle or an annotated image, recognize and copy text. Feedback (toast,
// sound) comes first; cropping and encoding run on the next turn of the event loop, after the
// event that asked for them; a saved file is encoded and written on a worker thread.
#include "capture/OverlayController.h"

#include "core/Geometry.h"
#include "core/Log.h"

#include <QFileInfo>
#include <QStringBuilder>
#include <QtConcurrent>

namespace karvo {
namespace {

const QString kCheckIcon = QStringLiteral("checkmark.circle.fill");
const QString kCrossIcon = QStringLiteral("xmark.circle.fill");
const QString kTextIcon = QStringLiteral("doc.text");
constexpr int kPreviewSeconds = 20;
constexpr int kTextOutcomeDelayMs = 50;
// A file name taken by someone else between the request and the write moves on this far.
constexpr int kMaxRenames = 100;

QRectF toPixels(const QRectF& r, double scale) {
    return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
}

void printNoScreenshot() {
    printLine(QStringLiteral("No screenshot found for this screen"));
}

} // namespace

void OverlayController::selectionFinished(const QRectF& rect, const DisplayScreen& screen) {
    selectedRect = rect;
    selectedScreen = screen;
    printLine(QStringLiteral("Selection complete: ") % geom::formatRect(rect) %
              QStringLiteral(" on screen ") % screen.name);
    if (captureMode_ == CaptureMode::copyImage)
        copyImage(rect, screen);
    else
        recognizeText(rect, screen);
}

void OverlayController::copyImage(const QRectF& rect, const DisplayScreen& screen) {
    const CapturedDisplay* display = capturedDisplayFor(screen);
    if (!display) {
        printNoScreenshot();
        return;
    }
    const QRectF pixels = toPixels(rect, screen.scale);
    const QImage frozen = display->screenshot; // shared, outlives endCapture
    endCapture();
    showToast(QStringLiteral("Image copied to clipboard"), kCheckIcon, screen);
    playCopySound();
    env_.scheduler->singleShot(0, this, [this, frozen, pixels, size = rect.size(), screen] {
        const QImage image = cropImage(frozen, pixels, size);
        if (image.isNull()) {
            printLine(QStringLiteral("Failed to crop image"));
            showToast(QStringLiteral("Failed to copy image"), kCrossIcon, screen);
            return;
        }
        if (putImageOnClipboard(image, screen))
            showPreview(image);
    });
}

void OverlayController::copyAnnotatedImage(const QImage& image) {
    const std::optional<DisplayScreen> screen = annotatedFeedbackScreen();
    endCapture();
    showToast(QStringLiteral("Image copied to clipboard"), kCheckIcon, screen);
    playCopySound();
    env_.scheduler->singleShot(0, this, [this, image, screen] {
        if (putImageOnClipboard(image, screen))
            showPreview(image);
    });
}

void OverlayController::copyAllText() {
    if (!detectedTextRegions.isEmpty()) {
        copyText(detectedTextRegions);
        return;
    }
    showToast(QStringLiteral("No text detected"), kCrossIcon, selectedScreen);
}

void OverlayController::copySelectedText(const TextRegions& words) {
    copyText(words);
}

void OverlayController::saveImage(const QRectF& rect, const DisplayScreen& screen) {
    const CapturedDisplay* display = capturedDisplayFor(screen);
    if (!display) {
        printNoScreenshot();
        return;
    }
    const QRectF pixels = toPixels(rect, screen.scale);
    const SaveTarget target = reserveSaveTarget();
    const QImage frozen = display->screenshot;
    endCapture();
    showToast(QStringLiteral("Saved to ") % target.fileName, kCheckIcon, screen);
    playCopySound();
    env_.scheduler->singleShot(0, this, [this, frozen, pixels, size = rect.size(), screen, target] {
        const QImage image = cropImage(frozen, pixels, size);
        if (image.isNull()) {
            reservedSavePaths_.remove(target.path());
            printLine(QStringLiteral("Failed to crop image"));
            showToast(QStringLiteral("Failed to save image"), kCrossIcon, screen);
            return;
        }
        writeSavedImage(image, target, screen);
    });
}

void OverlayController::saveAnnotatedImage(const QImage& image) {
    const SaveTarget target = reserveSaveTarget();
    const std::optional<DisplayScreen> screen = annotatedFeedbackScreen();
    endCapture();
    showToast(QStringLiteral("Saved to ") % target.fileName, kCheckIcon, screen);
    playCopySound();
    env_.scheduler->singleShot(
        0, this, [this, image, target, screen] { writeSavedImage(image, target, screen); });
}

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

std::optional<DisplayScreen> OverlayController::annotatedFeedbackScreen() const {
    // The annotated outcomes carry no screen: the first overlay's, else the main one.
    if (!overlayWindows_.empty() && !overlayWindows_.front()->targetScreen.name.isEmpty())
        return overlayWindows_.front()->targetScreen;
    if (!env_.screens)
        return std::nullopt;
    if (auto main = env_.screens->mainScreen())
        return main;
    const QList<DisplayScreen> all = env_.screens->screens();
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

void OverlayController::recognizeText(const QRectF& rect, const DisplayScreen& screen) {
    const CapturedDisplay* display = capturedDisplayFor(screen);
    if (!display) {
        printNoScreenshot();
        return;
    }
    if (!overlayFor(screen)) {
        printLine(QStringLiteral("No overlay window found for this screen"));
        return;
    }
    const QImage image = cropImage(display->screenshot, toPixels(rect, screen.scale), rect.size());
    if (image.isNull()) {
        showToast(QStringLiteral("Failed to process image"), kCrossIcon, screen);
        return;
    }
    const std::uint64_t generation = generation_;
    env_.scheduler->singleShot(0, this, [this, image, screen, generation] {
        if (!isCurrent(generation))
            return;
        if (!env_.ocr) {
            textRecognized({}, screen, generation);
            return;
        }
        env_.ocr->recognizeText(image).then(this,
                                            [this, screen, generation](const TextRegions& words) {
                                                textRecognized(words, screen, generation);
                                            });
    });
}

void OverlayController::textRecognized(const TextRegions& words, const DisplayScreen& screen,
                                       std::uint64_t generation) {
    // A result that arrives after its capture ended changes nothing of a later one.
    if (!isCurrent(generation))
        return;
    if (!words.isEmpty()) {
        detectedTextRegions = words;
        if (captureMode_ == CaptureMode::copyText)
            copyText(detectedTextRegions);
        else if (Overlay* window = overlayFor(screen))
            window->showTextRegions(words);
        return;
    }
    if (captureMode_ != CaptureMode::copyText)
        return; // earlier words of this capture stay
    showToast(QStringLiteral("No text detected"), kCrossIcon, screen);
    env_.scheduler->singleShot(kTextOutcomeDelayMs, this, [this, generation] {
        if (isCurrent(generation))
            endCapture();
    });
}

void OverlayController::copyText(const TextRegions& words) {
    if (words.isEmpty())
        return;
    if (env_.clipboard)
        copyTextToPasteboard(clipboardText(words), *env_.clipboard);
    const std::uint64_t generation = generation_;
    const std::optional<DisplayScreen> screenNow = selectedScreen;
    env_.scheduler->singleShot(kTextOutcomeDelayMs, this, [this, generation, screenNow] {
        std::optional<DisplayScreen> screen = screenNow;
        // Ended meanwhile (or a new capture began): the text is copied all the same, but
        // this must not end someone else's capture.
        if (isCurrent(generation)) {
            screen = selectedScreen;
            endCapture();
        }
        showToast(QStringLiteral("Text copied to clipboard"), kTextIcon, screen);
    });
}

SaveTarget OverlayController::reserveSaveTarget() {
    const std::optional<QString> stored =
        env_.saveFolderPath ? env_.saveFolderPath() : std::optional<QString>();
    const QDateTime time = env_.now ? env_.now() : QDateTime::currentDateTime();
    SaveTarget target = chooseSaveTarget(
        stored, time, [this](const QString& path) { return reservedSavePaths_.contains(path); });
    if (!target.folder.isEmpty())
        reservedSavePaths_.insert(target.path());
    return target;
}

namespace {

struct SaveOutcome {
    bool isEncoded = false;
    WriteResult result = WriteResult::failed;
    QString error;
    SaveTarget target;
};

// On a worker thread: saved files are compressed harder than the clipboard's, which takes
// seconds for a large photo-like display, so none of it runs on the main thread. Touches
// nothing of the controller; `reserved` is a copy of the names other saves hold.
SaveOutcome encodeAndWrite(const QImage& image, SaveTarget target, const QSet<QString>& reserved) {
    SaveOutcome outcome;
    outcome.target = target;
    const QByteArray data = pngData(image);
    if (data.isEmpty())
        return outcome;
    outcome.isEncoded = true;
    if (target.folder.isEmpty()) {
        outcome.error = target.problem;
        return outcome;
    }
    for (int attempt = 1;; ++attempt) {
        outcome.result = writeFileNoReplace(target.path(), data, &outcome.error);
        if (outcome.result != WriteResult::exists)
            break;
        // Another program took the name after the request: never replace its file.
        if (attempt > kMaxRenames) {
            outcome.result = WriteResult::failed;
            outcome.error = QStringLiteral("File exists");
            break;
        }
        target.fileName = uniqueFileName(target.baseName, [&](const QString& name) {
            const QString path = SaveTarget{name, target.baseName, target.folder, {}}.path();
            return reserved.contains(path) || QFileInfo::exists(path);
        });
    }
    outcome.target = target;
    return outcome;
}

} // namespace

void OverlayController::writeSavedImage(const QImage& image, SaveTarget target,
                                        const std::optional<DisplayScreen>& feedbackScreen) {
    const QString requestedPath = target.path();
    QSet<QString> others = reservedSavePaths_;
    others.remove(requestedPath);
    QtConcurrent::run(&encodeAndWrite, image, target, others)
        .then(this, [this, image, requestedPath, requestedName = target.fileName,
                     feedbackScreen](const SaveOutcome& outcome) {
            // Held until the file exists, so that no other save picks the name meanwhile.
            reservedSavePaths_.remove(requestedPath);
            if (!outcome.isEncoded) {
                showToast(QStringLiteral("Failed to create image"), kCrossIcon, feedbackScreen);
                return;
            }
            if (outcome.result != WriteResult::written) {
                printLine(QStringLiteral("Failed to save image: ") % outcome.error);
                showToast(QStringLiteral("Failed to save image"), kCrossIcon, feedbackScreen);
                return;
            }
            const SaveTarget& written = outcome.target;
            if (written.fileName != requestedName)
                showToast(QStringLiteral("Saved to ") % written.fileName, kCheckIcon,
                          feedbackScreen);
            showPreview(image);
            if (env_.notifications)
                env_.notifications->notifySaved(written.fileName, written.url());
        });
}

bool OverlayController::putImageOnClipboard(const QImage& image,
                                            const std::optional<DisplayScreen>& screen) {
    if (!env_.clipboard)
        return true;
    if (copyImageToPasteboard(image, *env_.clipboard))
        return true;
    // An empty clipboard is not a copy: say so, and offer no preview of it.
    showToast(QStringLiteral("Failed to copy image"), kCrossIcon, screen);
    return false;
}

void OverlayController::showToast(const QString& message, const QString& icon,
                                  const std::optional<DisplayScreen>& screen) {
    if (env_.toast)
        env_.toast->show(message, icon, screen);
}

void OverlayController::playCopySound() {
    if (env_.sound)
        env_.sound->playCopySound();
}

void OverlayController::showPreview(const QImage& image) {
    fire(env_.showPreview, image, kPreviewSeconds);
}

} // namespace karvo
