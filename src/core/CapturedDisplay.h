#pragma once

#include "core/DisplayScreen.h"

#include <QImage>
#include <QRect>
#include <optional>

namespace karvo {

// The capture facility's own description of a display (a RandR monitor on X11).
struct DisplayTarget {
    QString name;
    QRect nativeRect; // root-window pixels

    friend bool operator==(const DisplayTarget&, const DisplayTarget&) = default;
};

// One frozen display: its point size equals the screen's frame, its bitmap has the screen's
// pixel size (devicePixelRatio = scale).
struct CapturedDisplay {
    DisplayScreen screen;
    std::optional<DisplayTarget> display; // absent when the fallback path produced the image
    QImage screenshot;
};

} // namespace karvo
