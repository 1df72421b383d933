#include "platform/wayland/WaylandPlatform.h"

#include "platform/wayland/WlrScreencopyCapturer.h"

namespace karvo {

std::unique_ptr<DisplayCapturer> makeWaylandCapturer() {
    return std::make_unique<WlrScreencopyCapturer>();
}

} // namespace karvo
