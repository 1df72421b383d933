// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DisplayCapturer.h"

#include <functional>
#include <memory>

namespace karvo {

// The display capture of this Wayland session: wlroots' screen copy where the compositor
// offers it (exact pixels per output, and faster), the desktop's screenshot portal elsewhere;
// KARVO_WAYLAND_CAPTURE=screencopy or =portal chooses. onRefused runs, on the capturing
// thread, when the portal says no.
std::unique_ptr<DisplayCapturer> makeWaylandCapturer(std::function<void()> onRefused);

} // namespace karvo
