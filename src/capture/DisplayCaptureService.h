// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CapturedDisplay.h"
#include "platform/DisplayCapturer.h"

#include <QFuture>
#include <QList>
#include <optional>

namespace karvo {

// What the controller awaits: the content inventory and one frozen display at a time.
// Both futures finish off the main thread; the controller continues on its own.
class DisplayCaptureService {
public:
    virtual ~DisplayCaptureService() = default;
    virtual QFuture<std::optional<ShareableContent>> fetchShareableContent() = 0;
    virtual QFuture<std::optional<CapturedDisplay>>
    captureDisplay(const DisplayScreen& screen, const std::optional<ShareableContent>& content,
                   const QList<quint32>& excludedWindows) = 0;
};

} // namespace karvo
