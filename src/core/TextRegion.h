// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace karvo {

// One recognized word. The box is normalized to the recognized image: 0..1 on both axes,
// origin at the lower-left corner, y up.
struct TextRegion {
    QString text;
    QRectF boundingBox;

    friend bool operator==(const TextRegion&, const TextRegion&) = default;
};

using TextRegions = QList<TextRegion>;

} // namespace karvo
