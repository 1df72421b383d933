// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/TextEngine.h"

#include <QImage>

namespace karvo {

// A region of the screen made ready for the engine, which was trained on dark text on a light
// page at print sizes: gray, light text on a dark background inverted, small text scaled up
// (smoothly, never blurred), and a margin of background around it.
struct PreparedImage {
    QImage gray;       // Format_Grayscale8
    double factor = 1; // prepared pixels per source pixel
    int margin = 0;    // prepared pixels of added background on every side
    QSize sourceSize;  // the caller's image, in pixels
};

// `lineHeight`: the height of the text's lines in pixels where the caller knows it (the same
// for every line of a block, so that they are scaled alike), else 0.
PreparedImage prepareForRecognition(const QImage& image, int lineHeight = 0);

// The median height in pixels of the runs of rows that hold ink in `gray`, whose background
// is light; 0 when there are none.
int medianInkRunHeight(const QImage& gray);

// Boxes the engine gave for `prepared` (normalized to it) normalized to the source image.
void mapToSource(EngineResult& result, const PreparedImage& prepared);

// Boxes normalized to `crop`, a rectangle of the pixels of an image of `imageSize`,
// normalized to that image.
void mapFromCrop(EngineResult& result, const QRect& crop, const QSize& imageSize);

} // namespace karvo
