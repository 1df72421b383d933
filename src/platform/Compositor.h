// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace karvo {

// Whether translucent windows blend with what is below them. Without a compositing manager
// their clear parts show as black.
class CompositorProbe {
public:
    virtual ~CompositorProbe() = default;
    virtual bool hasCompositor() const = 0;
};

} // namespace karvo
