// SPDX-License-Identifier: GPL-3.0-or-later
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

// The level of most pixels of `rect` in `gray`: a panel's background (text covers little).
int backgroundLevel(const QImage& gray, const QRect& rect);

// One line of text as the ink lies: the rows it covers, cut at gaps far wider than a word
// space into pieces (a line number and its code, the cells of a table row), left to right.
// A run of rows too tall to be one line of its block (a picture, lines that touch) is left
// to the engine's own layout analysis. Pixels of the image.
struct TextRow {
    QRect rect;
    QList<QRect> pieces;
    bool needsLayout = false;
};

// A block with its rows, top to bottom.
struct TextBlock {
    QRect rect;
    QList<TextRow> rows;
};

// The median height of the block's rows of text, 0 without any.
int medianLineHeight(const TextBlock& block);

// The rows of `block`, whose background is `background`.
QList<TextRow> textRows(const QImage& gray, const QRect& block, int background);

// The background blocks of `gray` with their rows, left to right. Neighbours whose rows line
// up (a line-number gutter beside its code, the columns of a table) are one block whose rows
// run across; a sidebar keeps its own rows and is read before the page beside it.
QList<TextBlock> textBlocks(const QImage& gray);

// The lines of one block put into reading order: lines that share a row (a table's cells,
// a line number and its code) are joined left to right, and rows run from the top. Boxes are
// normalized, origin lower left.
QList<EngineLine> rowsInReadingOrder(QList<EngineLine> lines);

// The lines of one row (its pieces, left to right) as one line, every unit given the height
// of the whole row so that its words keep one vertical centre.
EngineLine oneRow(QList<EngineLine> pieces);

} // namespace karvo
