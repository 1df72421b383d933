// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/Overlay.h"
#include "editor/SelectionOverlayView.h"
#include "platform/KeyboardGrab.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace karvo {

// The borderless window over one display. It stays above everything (override-redirect,
// so panels and docks too), takes the keyboard, and turns Escape into onCancel.
class OverlayWindow final : public QWidget, public Overlay {
    Q_OBJECT
public:
    OverlayWindow(const QImage& image, const DisplayScreen& screen, KeyboardGrab& keyboard);
    ~OverlayWindow() override;

    SelectionOverlayView* selectionView() const { return selectionView_; }

    void setViewCaptureMode(CaptureMode mode) override;
    void showFrozen() override;
    void activate() override;
    void deactivate() override;
    void dismiss() override;
    void showTextRegions(const TextRegions& regions) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ensureActive();
    void retryKeyboardGrab();

    KeyboardGrab& keyboard_;
    QPointer<SelectionOverlayView> selectionView_;
    QTimer grabRetry_;
    int grabAttempts_ = 0;
};

} // namespace karvo
