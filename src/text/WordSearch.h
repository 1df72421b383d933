// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextRegion.h"
#include "text/TextEngine.h"

namespace karvo {

// The words of one recognized line, each with its own box. The line is split at space
// separators and tabs (line breaks do not split); each word is searched from the end of the
// previous match, so repeated words get the boxes of their successive occurrences. A word
// without a box is left out and the search goes on after its match.
TextRegions wordsOfLine(const EngineLine& line);

// Every line's words, lines in the engine's order.
TextRegions wordsOfLines(const QList<EngineLine>& lines);

} // namespace karvo
