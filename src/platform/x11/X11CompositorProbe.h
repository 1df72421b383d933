// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Compositor.h"

namespace karvo {

// A compositing manager owns the _NET_WM_CM_S0 selection. Without an X connection (another
// platform) translucency is taken to work.
class X11CompositorProbe final : public CompositorProbe {
public:
    bool hasCompositor() const override;
};

} // namespace karvo
