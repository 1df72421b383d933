// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace karvo {

// An output as the compositor lays it out: its place in logical points and its pixel size.
struct OutputGeometry {
    QString name;
    QRect logical;
    QSize pixelSize;

    friend bool operator==(const OutputGeometry&, const OutputGeometry&) = default;
};

// Where the output lies in one image of the whole layout (its bounding box, gaps included,
// at one factor for all outputs), in that image's pixels. Empty when it lies outside.
QRect outputRegion(const QList<OutputGeometry>& layout, QSize imageSize,
                   const OutputGeometry& output);

// The output's frozen image: its region of the layout image at the output's own pixel size,
// scaled where the image was made at another factor.
QImage cutOutput(const QImage& layoutImage, const QList<OutputGeometry>& layout,
                 const OutputGeometry& output);

} // namespace karvo
