// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/TextEngine.h"

namespace karvo {

// Out of line so the vtable has one home.
TextEngine::~TextEngine() = default;

EngineResult TextEngine::recognizeLine(const QImage& image) {
    return recognize(image);
}

std::optional<QRectF> boxOfRange(const EngineLine& line, qsizetype from, qsizetype length) {
    std::optional<QRectF> box;
    // The range is clamped to the existing boxes at both ends.
    const qsizetype end = std::min(from + length, line.unitBoxes.size());
    for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i) {
        const QRectF& unit = line.unitBoxes[i];
        if (unit.isNull())
            continue;
        box = box ? box->united(unit) : unit;
    }
    return box;
}

} // namespace karvo
