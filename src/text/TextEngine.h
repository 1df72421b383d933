// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace karvo {

// One line as the engine read it: its best string and, for every UTF-16 unit of that string,
// the box of the symbol it belongs to, normalized to the image (origin lower left, y up). A
// unit the engine gave no box (the spaces between words) has a null rectangle.
struct EngineLine {
    QString text;
    QList<QRectF> unitBoxes;
};

struct EngineResult {
    QList<EngineLine> lines;
    std::optional<QString> failure; // the engine's own message; the lines are void then
};

// One instance of a recognition engine. Not thread-safe: each worker uses its own.
class TextEngine {
public:
    virtual ~TextEngine();
    virtual EngineResult recognize(const QImage& image) = 0;
    // `image` holds one line of text, found by the caller: the engine need not look for the
    // page's layout, which is most of its time on a screen. By default it does anyway.
    virtual EngineResult recognizeLine(const QImage& image);
};

using TextEngineFactory = std::function<std::unique_ptr<TextEngine>()>;

// The box of the characters [from, from + length) of the line: the union of their symbols'
// boxes. Nothing when none of them has a box.
std::optional<QRectF> boxOfRange(const EngineLine& line, qsizetype from, qsizetype length);

} // namespace karvo
