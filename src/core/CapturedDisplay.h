// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/DisplayScreen.h"

#include <QImage>
#include <QRect>
#include <optional>

namespace karvo {

// The capture facility's own description of a display (a RandR monitor on X11).
struct DisplayTarget {
    QString name;
    QRect nativeRect; // root-window pixels; null when the toolkit's screen stands in
    int xScreen = 0;  // whose root window the rectangle is in

    friend bool operator==(const DisplayTarget&, const DisplayTarget&) = default;
};

// One frozen display: its point size equals the screen's frame, its bitmap has the screen's
// pixel size (devicePixelRatio = scale), in the X server's own layout where QImage reads it
// (RGB32, RGB30, RGB16, ...). Depths 24 and 30 leave the padding bits of each pixel at 0 (for
// RGB30 QImage::pixel() even reports such pixels transparent): fine for copies and the encoder, but
// whoever draws the image onto a canvas with alpha must make those pixels opaque (fixing it here
// would touch every page of the frame on the way to the first overlay).
struct CapturedDisplay {
    DisplayScreen screen;
    std::optional<DisplayTarget> display; // absent when the fallback path produced the image
    QImage screenshot;
};

} // namespace karvo
