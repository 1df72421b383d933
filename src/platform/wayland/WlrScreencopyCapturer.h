// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DisplayCapturer.h"
#include "platform/wayland/PortalLayout.h"

namespace karvo {

// wlroots' screen copy: each output's own pixels, exact, straight from the compositor. Every
// call opens a short Wayland connection of its own, so calls may run on any thread at once.
class WlrScreencopyCapturer final : public DisplayCapturer {
public:
    // Whether the compositor of this session offers screen copy.
    static bool available();

    std::optional<ShareableContent> fetchContent(QString* error) override;
    FrameResult captureFrame(const DisplayTarget& display, QSize pixelSize) override;
    // The toolkit cannot read a Wayland screen: there is nothing to fall back to.
    QImage grabFallback(const DisplayScreen&) override { return {}; }
};

// The compositor's outputs: names, places in logical points (xdg-output) and pixel sizes, on
// a short connection of its own.
std::optional<QList<OutputGeometry>> waylandOutputs(QString* error);

} // namespace karvo
