#pragma once

#include "core/CaptureMode.h"
#include "core/SelectionCallbacks.h"
#include "core/TextRegion.h"

#include <QImage>
#include <QWidget>

namespace karvo {

// The editor filling each overlay: shows the frozen screen image. Keys it does not handle
// are passed on to the window.
class SelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit SelectionOverlayView(QWidget* parent = nullptr);

    void setScreenshot(const QImage& image);
    const QImage& screenshot() const { return screenshot_; }

    CaptureMode captureMode = CaptureMode::normal;
    SelectionCallbacks callbacks;

    void showTextRegions(const TextRegions& regions);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage screenshot_;
};

} // namespace karvo
