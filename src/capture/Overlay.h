// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CaptureMode.h"
#include "core/DisplayScreen.h"
#include "core/SelectionCallbacks.h"
#include "core/TextRegion.h"

#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>

namespace karvo {

// What the controller needs of one display's overlay; OverlayWindow is the real one.
class Overlay {
public:
    virtual ~Overlay() = default;

    DisplayScreen targetScreen;
    CaptureMode captureMode = CaptureMode::normal;
    SelectionCallbacks callbacks;

    virtual void setViewCaptureMode(CaptureMode mode) = 0;
    // Maps the frozen image above everything, painted at once, without taking the focus.
    virtual void showFrozen() = 0;
    virtual void activate() = 0;   // raise, take the focus and the keyboard
    virtual void deactivate() = 0; // give the keyboard back
    virtual void dismiss() = 0;    // give the keyboard back and unmap
    virtual void showTextRegions(const TextRegions& regions) = 0;
};

// Makes the overlay of one display: its frozen image and the display's frame.
using OverlayFactory =
    std::function<std::unique_ptr<Overlay>(const QImage& image, const DisplayScreen& screen)>;

} // namespace karvo
