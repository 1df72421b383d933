#pragma once

#include "core/TextRegion.h"

#include <QFuture>
#include <QImage>

namespace karvo {

// Turns the image of a captured region into its words, each with a box normalized to that
// image (origin lower left, y up). Recognition runs off the main thread; the caller continues
// on its own thread with QFuture::then(context, ...). Never fails: a failure is an empty list.
class OCRService {
public:
    virtual ~OCRService();
    virtual QFuture<TextRegions> recognizeText(const QImage& image) = 0;
};

} // namespace karvo
