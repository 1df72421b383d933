#pragma once

#include "capture/Overlay.h"
#include "editor/SelectionOverlayView.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace karvo {

// The borderless window over one display. It stays above everything (override-redirect,
// so panels and docks too), takes the keyboard, and turns Escape into onCancel.
class OverlayWindow final : public QWidget, public Overlay {
    Q_OBJECT
public:
    OverlayWindow(const QImage& image, const DisplayScreen& screen);
    ~OverlayWindow() override;

    SelectionOverlayView* selectionView() const { return selectionView_; }

    void setViewCaptureMode(CaptureMode mode) override;
    void orderFrontRegardless() override;
    void display() override;
    void makeKeyAndOrderFront() override;
    void resignKey() override;
    void orderOut() override;
    void showTextRegions(const TextRegions& regions) override;

    static std::unique_ptr<Overlay> make(const QImage& image, const DisplayScreen& screen);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ensureKeyWindow();
    void retryKeyboardGrab();

    QPointer<SelectionOverlayView> selectionView_;
    QTimer grabRetry_;
    int grabAttempts_ = 0;
};

} // namespace karvo
