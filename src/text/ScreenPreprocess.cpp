// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ScreenPreprocess.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace karvo {
namespace {

// Row height of text the engine reads well, in pixels: ascender to descender. Larger only
// costs time (a quarter more at 24): the engine scales every line to the height of its
// network anyway. The factor need not be whole: the scaling is smooth.
constexpr double kTargetRunHeight = 20;
constexpr double kMaxFactor = 4;
// How far from the background a pixel must be to count as ink.
constexpr int kInkContrast = 70;

int backgroundLevel(const QImage& gray) {
    std::array<int, 256> histogram{};
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            ++histogram[row[x]];
    }
    // The most common level of a screen region is its background.
    return static_cast<int>(std::max_element(histogram.begin(), histogram.end()) -
                            histogram.begin());
}

} // namespace

int medianInkRunHeight(const QImage& gray) {
    const int background = backgroundLevel(gray);
    std::vector<int> runs;
    int run = 0;
    for (int y = 0; y <= gray.height(); ++y) {
        bool ink = false;
        if (y < gray.height()) {
            const uchar* row = gray.constScanLine(y);
            for (int x = 0; x < gray.width() && !ink; ++x)
                ink = std::abs(row[x] - background) > kInkContrast;
        }
        if (ink) {
            ++run;
        } else if (run > 0) {
            if (run >= 3) // specks and rules are not text
                runs.push_back(run);
            run = 0;
        }
    }
    if (runs.empty())
        return 0;
    std::nth_element(runs.begin(), runs.begin() + static_cast<long>(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
}

PreparedImage prepareForRecognition(const QImage& image, int lineHeight) {
    PreparedImage p;
    p.sourceSize = image.size();
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    gray.setDevicePixelRatio(1);
    const int background = backgroundLevel(gray);
    if (background < 128)
        gray.invertPixels();
    const int runHeight = lineHeight > 0 ? lineHeight : medianInkRunHeight(gray);
    if (runHeight > 0)
        p.factor = std::clamp(kTargetRunHeight / runHeight, 1.0, kMaxFactor);
    if (p.factor > 1)
        gray = gray.scaled((QSizeF(gray.size()) * p.factor).toSize(), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    // Text touching the edge of a crop reads better with some page around it.
    p.margin = static_cast<int>(std::lround(8 * p.factor));
    QImage padded(gray.width() + 2 * p.margin, gray.height() + 2 * p.margin,
                  QImage::Format_Grayscale8);
    padded.fill(background < 128 ? 255 - background : background);
    QPainter painter(&padded);
    painter.drawImage(p.margin, p.margin, gray);
    painter.end();
    p.gray = padded;
    return p;
}

void mapToSource(EngineResult& result, const PreparedImage& p) {
    const double pw = p.gray.width();
    const double ph = p.gray.height();
    const double sw = p.sourceSize.width();
    const double sh = p.sourceSize.height();
    for (EngineLine& line : result.lines) {
        for (QRectF& box : line.unitBoxes) {
            if (box.isNull())
                continue;
            // Normalized to the prepared image, lower-left origin: to its pixels, off the
            // margin and the factor, and normalized again to the source.
            const double left = (box.x() * pw - p.margin) / p.factor;
            const double bottom = (box.y() * ph - p.margin) / p.factor;
            box = QRectF(left / sw, bottom / sh, box.width() * pw / p.factor / sw,
                         box.height() * ph / p.factor / sh);
        }
    }
}

void mapFromCrop(EngineResult& result, const QRect& crop, const QSize& imageSize) {
    const double w = imageSize.width();
    const double h = imageSize.height();
    // The crop's lower edge, measured from the image's.
    const double bottom = h - crop.y() - crop.height();
    for (EngineLine& line : result.lines) {
        for (QRectF& box : line.unitBoxes) {
            if (!box.isNull())
                box = QRectF((crop.x() + box.x() * crop.width()) / w,
                             (bottom + box.y() * crop.height()) / h, box.width() * crop.width() / w,
                             box.height() * crop.height() / h);
        }
    }
}

} // namespace karvo
