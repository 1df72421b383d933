// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandPlatform.h"

#include "core/Log.h"
#include "platform/wayland/PortalScreenshotCapturer.h"
#include "platform/wayland/WlrScreencopyCapturer.h"

namespace karvo {

// Chooses the capturer for the session: "portal" and "screencopy" are taken at their word without
// probing the compositor, while any other value, or none, lets available() decide. Only the portal
// capturer receives onRefused; the screen copy drops it.
std::unique_ptr<DisplayCapturer> makeWaylandCapturer(std::function<void()> onRefused) {
    const QByteArray chosen = qgetenv("KARVO_WAYLAND_CAPTURE");
    if (chosen == "portal" || (chosen != "screencopy" && !WlrScreencopyCapturer::available())) {
        printLine(QStringLiteral("Display capture: the screenshot portal"));
        return std::make_unique<PortalScreenshotCapturer>(std::move(onRefused));
    }
    printLine(QStringLiteral("Display capture: wlroots screen copy"));
    return std::make_unique<WlrScreencopyCapturer>();
}

} // namespace karvo
