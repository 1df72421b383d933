// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace karvo {

// May the application read the screen? Never prompts.
class ScreenRecordingPermission {
public:
    virtual ~ScreenRecordingPermission() = default;
    virtual bool hasScreenRecordingPermission() const = 0;
    virtual void openScreenRecordingSettings() = 0;
};

} // namespace karvo
