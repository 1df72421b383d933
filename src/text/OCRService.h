// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextRegion.h"

#include <QFuture>
#include <QImage>

#include <stop_token>

namespace karvo {

// Turns the image of a captured region into its words, each with a box normalized to that
// image (origin lower left, y up). Recognition runs off the main thread; the caller continues
// on its own thread with QFuture::then(context, ...). Never fails: a failure is an empty list.
// A caller that no longer needs the words asks `stop` to stop: the work ends early and its
// result is of no use. (Not QFuture::cancel: under Qt 6.4 it never returned for a future that
// had finished with a continuation attached.)
class OCRService {
public:
    virtual ~OCRService();
    virtual QFuture<TextRegions> recognizeText(const QImage& image, std::stop_token stop) = 0;
    QFuture<TextRegions> recognizeText(const QImage& image) { return recognizeText(image, {}); }
};

} // namespace karvo
