#pragma once

#include "platform/DisplayCapturer.h"

#include <memory>

namespace karvo {

// The display capture of this Wayland session: wlroots' screen copy where the compositor
// offers it (exact pixels per output, and faster), the desktop's screenshot portal elsewhere.
std::unique_ptr<DisplayCapturer> makeWaylandCapturer();

} // namespace karvo
