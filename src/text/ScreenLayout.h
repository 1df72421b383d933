#pragma once

#include "text/TextEngine.h"

#include <QImage>
#include <QList>
#include <QRect>

namespace karvo {

// Screens put panels side by side: a dark sidebar beside a light page, a tool strip beside an
// editor. Each run of columns with a background of its own is a block, read on its own and
// before the blocks to its right. Pixels of `gray`.
QList<QRect> backgroundBlocks(const QImage& gray);

// The lines of one block put into reading order: lines that share a row (a table's cells,
// a line number and its code) are joined left to right, and rows run from the top. Boxes are
// normalized, origin lower left.
QList<EngineLine> rowsInReadingOrder(QList<EngineLine> lines);

} // namespace karvo
