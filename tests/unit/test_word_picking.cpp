// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/WordPicking.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace karvo;
using namespace karvo::picking;

namespace {

// A 64 × 64 area, so that the boxes below map to exact values.
const QRectF kBounds(0, 0, 64, 64);

TextRegion word(const char* text, double x, double y, double w = 0.2, double h = 0.25) {
    return {QString::fromLatin1(text), QRectF(x, y, w, h)};
}

TEST(WordPickingTest, ReadingOrderGroupsLinesFromTheFirstWordOfEachLine) {
    // Boxes 0.25 high: 16 points, so the tolerance is 8 points (0.125 normalized).
    const double hair = std::ldexp(1.0, -30);
    struct Row {
        const char* name;
        TextRegions words;
        std::vector<int> expected;
    };
    const std::vector<Row> rows = {
        {"no words", {}, {}},
        // Same line, so left first, although the left word lies lower.
        {"centres exactly the tolerance apart",
         {word("right", 0.5, 0.5), word("left", 0.0, 0.375)},
         {1, 0}},
        {"a hair more than the tolerance",
         {word("upper", 0.5, 0.5), word("lower", 0.0, 0.375 - hair)},
         {0, 1}},
        // Each step is 0.9 of the tolerance: the second stays with the first, the third is
        // measured from the first too and starts a line.
        {"steps of 0.9 of the tolerance",
         {word("a", 0.5, 0.5), word("b", 0.0, 0.5 - 0.1125), word("c", 0.25, 0.5 - 0.225)},
         {1, 0, 2}},
        {"equal boxes keep list order", {word("x", 0.1, 0.1), word("y", 0.1, 0.1)}, {0, 1}},
        {"two lines listed bottom first",
         {word("d", 0.3, 0.1), word("c", 0.0, 0.1), word("b", 0.3, 0.7), word("a", 0.0, 0.7)},
         {3, 2, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readingOrder(row.words, kBounds), row.expected);
    }
}

TEST(WordPickingTest, HitsIncludeTheLowerAndLeftEdgesOnly) {
    const TextRegions words{word("a", 0.25, 0.25, 0.25, 0.25), word("b", 0.25, 0.25, 0.5, 0.5)};
    // "a" covers x 16..32, y 16..32 in the 64-point area; "b" is larger and later in the list.
    EXPECT_EQ(wordAt(words, kBounds, {16, 16}), 0);
    EXPECT_EQ(wordAt(words, kBounds, {31.9, 31.9}), 0);
    EXPECT_EQ(wordAt(words, kBounds, {32, 20}), 1); // a's right edge is out, b holds it
    EXPECT_EQ(wordAt(words, kBounds, {48, 20}), std::nullopt);
    EXPECT_EQ(wordAt(words, kBounds, {20, 15.9}), std::nullopt);
    // Mapping scales and offsets by the bounds; negative extents count as their size.
    const QRectF offset(100, 50, -64, 64);
    EXPECT_EQ(viewRect(words[0], offset), QRectF(116, 66, 16, 16));
}

TEST(WordPickingTest, NearestWordByCentreEarlierOnATie) {
    const TextRegions words{word("left", 0.0, 0.5, 0.25, 0.25),
                            word("right", 0.5, 0.5, 0.25, 0.25)};
    // Centres at x 8 and 40, y 40.
    EXPECT_EQ(nearestWord(words, kBounds, {0, 0}), 0);
    EXPECT_EQ(nearestWord(words, kBounds, {60, 0}), 1);
    EXPECT_EQ(nearestWord(words, kBounds, {24, 10}), 0); // equally far from both
    EXPECT_EQ(nearestWord({}, kBounds, {0, 0}), std::nullopt);
}

TEST(WordPickingTest, RangeRunsAlongTheOrderEitherWay) {
    const std::vector<int> order{3, 1, 0, 2};
    EXPECT_EQ(rangeBetween(order, 1, 2), (std::set<int>{1, 0, 2}));
    EXPECT_EQ(rangeBetween(order, 2, 1), (std::set<int>{1, 0, 2}));
    EXPECT_EQ(rangeBetween(order, 0, 0), (std::set<int>{0}));
    EXPECT_EQ(rangeBetween(order, 0, 7), std::nullopt);
}

} // namespace
