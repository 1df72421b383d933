// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

namespace karvo::test {

// An image of `pointSize` at `scale` with lines of text drawn in DejaVu Sans, and where each
// word landed (normalized, origin lower left, y up), for checking recognized boxes.
struct TextFixture {
    QImage image;
    QList<QString> words;
    QList<QRectF> wordBoxes;
};

struct FixtureLine {
    QString text;
    QPointF at; // baseline start, in points, origin top left
};

TextFixture drawText(const QSize& pointSize, double scale, const QList<FixtureLine>& lines,
                     int pixelSize = 15, QColor ink = Qt::black, QColor paper = Qt::white);

} // namespace karvo::test
