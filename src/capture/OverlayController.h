#pragma once

#include "capture/DisplayCaptureService.h"
#include "capture/ImageOutput.h"
#include "capture/Overlay.h"
#include "core/CaptureMode.h"
#include "core/CapturedDisplay.h"
#include "core/TextRegion.h"
#include "platform/CursorControl.h"
#include "platform/OutcomeServices.h"
#include "platform/Permission.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/WindowActivation.h"
#include "text/OCRService.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>
#include <QSet>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace karvo {

// The services one capture uses. The program wires the real ones; tests pass fakes.
struct CaptureEnvironment {
    ScreenProvider* screens = nullptr;
    DisplayCaptureService* capture = nullptr;
    ScreenRecordingPermission* permission = nullptr;
    WindowActivation* activation = nullptr;
    CursorControl* cursor = nullptr;
    Scheduler* scheduler = nullptr;
    OverlayFactory makeOverlay;
    std::function<void()> showPermissionWindow;
    std::function<void()> firstOverlayShown; // a measurement hook, unset in the program

    // What the outcomes use. An absent service makes its part of an outcome a no-op; an
    // absent recognizer finds no text.
    Clipboard* clipboard = nullptr;
    ToastPresenter* toast = nullptr;
    CopySound* sound = nullptr;
    SaveNotifier* notifications = nullptr;
    OCRService* ocr = nullptr;
    std::function<void(const QImage& image, int seconds)> showPreview; // the tray's thumbnail
    std::function<std::optional<QString>()> saveFolderPath; // the stored preference, if any
    std::function<QDateTime()> now;                         // unset: the wall clock
};

// Runs one screen capture from the request until the overlays are gone again.
class OverlayController : public QObject {
    Q_OBJECT
public:
    explicit OverlayController(CaptureEnvironment environment, QObject* parent = nullptr);
    ~OverlayController() override;

    void beginCapture(CaptureMode mode);
    void endCapture();

    // State, read by the outcomes and by tests.
    const std::vector<std::unique_ptr<Overlay>>& overlayWindows() const { return overlayWindows_; }
    const std::vector<CapturedDisplay>& capturedDisplays() const { return capturedDisplays_; }
    std::optional<QRectF> selectedRect;
    std::optional<DisplayScreen> selectedScreen;
    bool isCapturing() const { return isCapturing_; }
    TextRegions detectedTextRegions;
    CaptureMode captureMode() const { return captureMode_; }
    std::optional<std::uint32_t> previousApp() const { return previousApp_; }

    // Outcome reactions, one per editor decision. Rectangles are in the overlay's points,
    // origin lower left, y up; `screen` is the screen of the overlay that reported it.
    void selectionFinished(const QRectF& rect, const DisplayScreen& screen);
    void copyImage(const QRectF& rect, const DisplayScreen& screen);
    void copyAnnotatedImage(const QImage& image);
    void copyAllText();
    void copySelectedText(const TextRegions& words);
    void saveImage(const QRectF& rect, const DisplayScreen& screen);
    void saveAnnotatedImage(const QImage& image);

private:
    void captureStartingScreen(std::uint64_t generation, const DisplayScreen& start,
                               const QList<DisplayScreen>& screens);
    void openFirstOverlay(std::uint64_t generation, CapturedDisplay display,
                          const std::optional<ShareableContent>& content,
                          const DisplayScreen& start, const QList<DisplayScreen>& screens);
    void addOverlay(CapturedDisplay display);
    std::unique_ptr<Overlay> makeOverlayWindow(const CapturedDisplay& display);
    bool isCurrent(std::uint64_t generation) const {
        return isCapturing_ && generation == generation_;
    }

    // Outcome steps (CaptureOutcomes.cpp).
    const CapturedDisplay* capturedDisplayFor(const DisplayScreen& screen) const;
    Overlay* overlayFor(const DisplayScreen& screen) const;
    std::optional<DisplayScreen> annotatedFeedbackScreen() const;
    void recognizeText(const QRectF& rect, const DisplayScreen& screen);
    void textRecognized(const TextRegions& words, const DisplayScreen& screen,
                        std::uint64_t generation);
    void copyText(const TextRegions& words);
    SaveTarget reserveSaveTarget();
    void writeSavedImage(const QImage& image, SaveTarget target,
                         const std::optional<DisplayScreen>& feedbackScreen);
    bool putImageOnClipboard(const QImage& image, const std::optional<DisplayScreen>& screen);
    void showToast(const QString& message, const QString& icon,
                   const std::optional<DisplayScreen>& screen);
    void playCopySound();
    void showPreview(const QImage& image);

    CaptureEnvironment env_;
    std::vector<std::unique_ptr<Overlay>> overlayWindows_;
    std::vector<CapturedDisplay> capturedDisplays_;
    bool isCapturing_ = false;
    CaptureMode captureMode_ = CaptureMode::normal;
    std::optional<std::uint32_t> previousApp_;
    bool cursorPushed_ = false;
    // Tags every asynchronous result with the capture that asked for it.
    std::uint64_t generation_ = 0;
    // Files chosen by save requests whose write is still to come.
    QSet<QString> reservedSavePaths_;
};

} // namespace karvo
