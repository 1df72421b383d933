// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/ImageOutput.h"
#include "capture/Overlay.h"
#include "core/CaptureMode.h"
#include "core/CapturedDisplay.h"
#include "core/RequestOrder.h"
#include "core/TextRegion.h"
#include "platform/OutcomeServices.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "text/OCRService.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace karvo {

// The services the outcomes use. An absent service makes its part of an outcome a no-op; an
// absent recognizer finds no text.
struct OutcomeEnvironment {
    ScreenProvider* screens = nullptr;
    Scheduler* scheduler = nullptr;
    Clipboard* clipboard = nullptr;
    ToastPresenter* toast = nullptr;
    CopySound* sound = nullptr;
    SaveNotifier* notifications = nullptr;
    OCRService* ocr = nullptr;
    // The tray's thumbnail and the preview's drag: the image and its PNG as copied or saved.
    std::function<void(const QImage& image, const QByteArray& png, int seconds)> showPreview;
    std::function<void()> hidePreview;                      // its floating window, at once
    std::function<std::optional<QString>()> saveFolderPath; // the stored preference, if any
    std::function<QDateTime()> now;                         // unset: the wall clock
};

// What the outcomes need of the capture that is open: its frozen displays and overlays, its
// mode, whether a result still belongs to it, and a way to end it.
class CaptureSession {
public:
    virtual CaptureMode captureMode() const = 0;
    // Tags every asynchronous result with the capture that asked for it.
    virtual std::uint64_t generation() const = 0;
    // From the request until the overlays are gone, a failed start ending it too.
    virtual bool isCapturing() const = 0;
    virtual bool isCurrent(std::uint64_t generation) const = 0;
    virtual const CapturedDisplay* capturedDisplayFor(const DisplayScreen& screen) const = 0;
    virtual Overlay* overlayFor(const DisplayScreen& screen) const = 0;
    // The screen of the overlay that opened first, if one is open.
    virtual std::optional<DisplayScreen> firstOverlayScreen() const = 0;
    virtual void endCapture() = 0;

protected:
    ~CaptureSession() = default;
};

// What becomes of each decision of the selection editor: copy or save the image of a
// rectangle or an annotated image, recognize and copy text. Feedback (toast, sound) comes
// first; cropping and encoding run on the thread pool, and the main thread only hands the
// results to the clipboard, the files' notifications and the preview, in request order.
class CaptureOutcomes final : public QObject {
    Q_OBJECT
public:
    CaptureOutcomes(OutcomeEnvironment environment, CaptureSession& session,
                    QObject* parent = nullptr);
    ~CaptureOutcomes() override;

    // One per editor decision. Rectangles are in the overlay's points, origin lower left,
    // y up; `screen` is the screen of the overlay that reported it.
    void selectionFinished(const QRectF& rect, const DisplayScreen& screen);
    void copyImage(const QRectF& rect, const DisplayScreen& screen);
    void copyAnnotatedImage(const QImage& image);
    void copyAllText();
    void copySelectedText(const TextRegions& words);
    void saveImage(const QRectF& rect, const DisplayScreen& screen);
    void saveAnnotatedImage(const QImage& image);

    // The open capture's selection and the words found in it.
    const std::optional<QRectF>& selectedRect() const { return selectedRect_; }
    const std::optional<DisplayScreen>& selectedScreen() const { return selectedScreen_; }
    const TextRegions& detectedTextRegions() const { return detectedTextRegions_; }
    // The session calls this as the capture ends (or fails to start); copies and saves on
    // their way go on, a recognition on its way is asked to stop, and the feedback of earlier
    // captures held meanwhile shows now.
    void captureEnded();
    // Takes the toast and the preview window off the screen before a capture freezes it.
    void hideFeedback();

private:
    std::optional<DisplayScreen> annotatedFeedbackScreen() const;
    void recognizeText(const QRectF& rect, const DisplayScreen& screen);
    void textRecognized(const TextRegions& words, const QRectF& rect, const DisplayScreen& screen,
                        std::uint64_t generation);
    void copyText(const TextRegions& words);
    // `makeImage` runs on the pool; `isCrop`: a null image is a failed crop, not a failed
    // encode.
    void copyToClipboard(std::function<QImage()> makeImage, bool isCrop,
                         const std::optional<DisplayScreen>& screen);
    void writeSavedImage(std::function<QImage()> makeImage, bool isCrop, const SaveTarget& target,
                         const std::optional<DisplayScreen>& screen);
    SaveTarget reserveSaveTarget();
    void showToast(const QString& message, const QString& icon,
                   const std::optional<DisplayScreen>& screen);
    void playCopySound();
    void showPreview(const QImage& image, const QByteArray& png);
    // Feedback of a capture that has ended: now, or once the capture open now ends, so that
    // no window of ours appears over its overlays or in its frozen picture.
    void afterCapture(std::function<void()> show);

    OutcomeEnvironment env_;
    CaptureSession& session_;
    std::optional<QRectF> selectedRect_;
    std::optional<DisplayScreen> selectedScreen_;
    TextRegions detectedTextRegions_;
    // Stops the recognition of the latest selection when nobody will read it.
    std::stop_source recognitionStop_;
    std::vector<std::function<void()>> heldFeedback_;
    // Clipboard writes land in request order, so the last copy asked for is the one that
    // stays; saves report in request order.
    RequestOrder clipboardOrder_;
    RequestOrder saveOrder_;
    // Shared with the workers, which may finish after this object is gone.
    std::shared_ptr<SaveReservations> reservations_ = std::make_shared<SaveReservations>();
};

} // namespace karvo
