// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Permission.h"

namespace karvo {

// X11 lets every client read the root window: the answer is always yes and there is no
// settings page to open.
class PermissionManager final : public ScreenRecordingPermission {
public:
    bool hasScreenRecordingPermission() const override { return true; }
    void openScreenRecordingSettings() override {}
};

} // namespace karvo
