// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextRegion.h"

#include <QImage>
#include <QRectF>

#include <functional>

namespace karvo {

// The editor's decisions, reported to the capture controller. An unset callback makes the
// event a no-op. Rectangles are in view points, origin lower left, y up.
struct SelectionCallbacks {
    std::function<void()> onCancel;
    std::function<void(const QRectF&)> onSelectionComplete;
    std::function<void(const QRectF&)> onCopyImage;
    std::function<void(const QImage&)> onCopyAnnotatedImage;
    std::function<void()> onCopyAllText;
    std::function<void(const TextRegions&)> onCopySelectedText;
    std::function<void(const QRectF&)> onSaveImage;
    std::function<void(const QImage&)> onSaveAnnotatedImage;
};

// Calls `f` only when it is set.
template <typename F, typename... Args> void fire(const F& f, Args&&... args) {
    if (f)
        f(std::forward<Args>(args)...);
}

} // namespace karvo
