// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureOutcomes.h"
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
#include "platform/WindowsOffScreen.h"
#include "text/OCRService.h"

#include <QObject>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace karvo {

// The services one capture uses: those of its outcomes, and these. The program wires the
// real ones; tests pass fakes.
struct CaptureEnvironment : OutcomeEnvironment {
    DisplayCaptureService* capture = nullptr;
    ScreenRecordingPermission* permission = nullptr;
    WindowActivation* activation = nullptr;
    CursorControl* cursor = nullptr;
    // Absent: windows count as gone once asked to hide.
    WindowsOffScreen* windows = nullptr;
    OverlayFactory makeOverlay;
    std::function<void()> showPermissionWindow;
    std::function<void()> firstOverlayShown; // a measurement hook, unset in the program
};

// Runs one screen capture from the request until the overlays are gone again; what the
// editor decides goes to its outcomes.
class OverlayController : public QObject, private CaptureSession {
    Q_OBJECT
public:
    explicit OverlayController(CaptureEnvironment environment, QObject* parent = nullptr);
    ~OverlayController() override;

    void beginCapture(CaptureMode mode);
    void endCapture() override;

    // State, read by tests.
    const std::vector<std::unique_ptr<Overlay>>& overlayWindows() const { return overlayWindows_; }
    const std::vector<CapturedDisplay>& capturedDisplays() const { return capturedDisplays_; }
    bool isCapturing() const override { return isCapturing_; }
    CaptureMode captureMode() const override { return captureMode_; }
    std::optional<std::uint32_t> previousApp() const { return previousApp_; }
    CaptureOutcomes& outcomes() const { return *outcomes_; }

private:
    // Freezes the displays once nothing of ours is left on the screen.
    void freezeWhenClear(std::uint64_t generation, const DisplayScreen& start,
                         const QList<DisplayScreen>& screens);
    void freeze(std::uint64_t generation, const DisplayScreen& start,
                const QList<DisplayScreen>& screens);
    // Back to idle with this line: nothing was frozen.
    void startFailed(const QString& line);
    void openFirstOverlay(std::uint64_t generation, CapturedDisplay display,
                          const std::optional<ShareableContent>& content,
                          const DisplayScreen& start, const QList<DisplayScreen>& screens);
    void addOverlay(CapturedDisplay display);
    std::unique_ptr<Overlay> makeOverlayWindow(const CapturedDisplay& display);

    // What the outcomes see of this capture.
    std::uint64_t generation() const override { return generation_; }
    bool isCurrent(std::uint64_t generation) const override {
        return isCapturing_ && generation == generation_;
    }
    const CapturedDisplay* capturedDisplayFor(const DisplayScreen& screen) const override;
    Overlay* overlayFor(const DisplayScreen& screen) const override;
    std::optional<DisplayScreen> firstOverlayScreen() const override;

    CaptureEnvironment env_;
    // Before the overlays: their callbacks reach it until the last of them is gone.
    std::unique_ptr<CaptureOutcomes> outcomes_;
    std::vector<std::unique_ptr<Overlay>> overlayWindows_;
    std::vector<CapturedDisplay> capturedDisplays_;
    bool isCapturing_ = false;
    CaptureMode captureMode_ = CaptureMode::normal;
    std::optional<std::uint32_t> previousApp_;
    bool cursorPushed_ = false;
    // Tags every asynchronous result with the capture that asked for it.
    std::uint64_t generation_ = 0;
};

} // namespace karvo
