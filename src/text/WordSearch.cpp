// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/WordSearch.h"

namespace karvo {
namespace {

// Cuts recognized lines into words and gives each one a box: a line's text is split into pieces,
// and each piece is then located again in the line to find the range its box comes from.
bool splitsWords(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringList piecesOf(const QString& s) {
    QStringList pieces;
    qsizetype start = -1;
    // The index runs one past the last character, so the end of the text also closes an open word:
    // "ab c" gives "ab" at index 2 and "c" at 4.
    for (qsizetype i = 0; i <= s.size(); ++i) {
        const bool boundary = i == s.size() || splitsWords(s[i]);
        if (boundary && start >= 0) {
            pieces.append(s.mid(start, i - start));
            start = -1;
        } else if (!boundary && start < 0) {
            start = i;
        }
    }
    return pieces;
}

} // namespace

TextRegions wordsOfLine(const EngineLine& line) {
    TextRegions words;
    const QString& s = line.text;
    qsizetype position = 0;
    for (const QString& piece : piecesOf(s)) {
        const qsizetype found = s.indexOf(piece, position, Qt::CaseSensitive);
        if (found < 0)
            continue;
        position = found + piece.size();
        if (const std::optional<QRectF> box = boxOfRange(line, found, piece.size()))
            words.append(TextRegion{piece, *box});
    }
    return words;
}

TextRegions wordsOfLines(const QList<EngineLine>& lines) {
    TextRegions words;
    for (const EngineLine& line : lines)
        words.append(wordsOfLine(line));
    return words;
}

} // namespace karvo
