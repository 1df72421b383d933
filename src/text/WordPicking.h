// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextRegion.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <set>
#include <vector>

namespace karvo::picking {

// Where picking words happens: in the overlay's own points, origin lower left, y up. The
// words' normalized boxes map into `bounds` by scaling alone.
QRectF viewRect(const TextRegion& word, const QRectF& bounds);

// All word indices in reading order: lines from the top, each line from the left. A word
// joins the line while its vertical centre is within half the mean word height of the
// centre of the line's first word.
std::vector<int> readingOrder(const TextRegions& words, const QRectF& bounds);

// The first word in list order whose rectangle holds `p`: lower and left edges in, upper and
// right edges out.
std::optional<int> wordAt(const TextRegions& words, const QRectF& bounds, const QPointF& p);

// The word whose rectangle centre is nearest to `p`, the earlier one on a tie; none when there
// are no words.
std::optional<int> nearestWord(const TextRegions& words, const QRectF& bounds, const QPointF& p);

// Every index from `anchor` to `current` along `order`, both included; none when either is
// missing from it.
std::optional<std::set<int>> rangeBetween(const std::vector<int>& order, int anchor, int current);

} // namespace karvo::picking
