// SPDX-License-Identifier: GPL-3.0-or-later
// The selection's grip zones, resize arithmetic, size label and toolbar placement, all in view
// points (origin lower left, y up).
#include "editor/SelectionGeometry.h"
#include "support/SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace karvo;
using namespace karvo::selection;

namespace {

// minX 100, maxX 300, minY 100, maxY 200.
const QRectF kSelection(100, 100, 200, 100);

struct ZoneCase {
    QPointF p;
    std::optional<ResizeHandle> expected;
};

} // namespace

TEST(SelectionHandleZones, InclusiveBoundsAndCornerPrecedence) {
    using enum ResizeHandle;
    const ZoneCase cases[] = {
        {{92, 92}, bottomLeft},     // 8 left of the left side and 8 below the bottom
        {{90, 90}, bottomLeft},     // outer corner of the square, inclusive
        {{100, 100}, bottomLeft},   // on the corner itself: corners are tested first
        {{89.9, 95}, std::nullopt}, // just outside the square, and beyond the edge band
        {{92, 150}, std::nullopt},  // 8 left at mid height: edge bands are 6 wide
        {{94, 150}, left},          // edge band, outer bound included
        {{100, 150}, left},         // on the side itself
        {{310, 90}, bottomRight},
        {{300, 100}, bottomRight},
        {{90, 210}, topLeft},
        {{100, 200}, topLeft},
        {{310, 210}, topRight},
        {{300, 200}, topRight},
        {{310.1, 210}, std::nullopt},
        {{200, 206}, top},
        {{200, 200}, top},
        {{200, 206.1}, std::nullopt},
        {{200, 94}, bottom},
        {{306, 150}, right},
        {{200, 150}, std::nullopt}, // the inside is never a grip
        {{101, 101}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resizeHandleAt(kSelection, c.p), c.expected)
            << "at (" << c.p.x() << ", " << c.p.y() << ")";
        // A mirrored rectangle covering the same region has the same zones.
        EXPECT_EQ(resizeHandleAt(QRectF(300, 200, -200, -100), c.p), c.expected)
            << "mirrored, at (" << c.p.x() << ", " << c.p.y() << ")";
    }
}

namespace {

struct ResizeCase {
    const char* what;
    ResizeHandle handle;
    double dx, dy;
    QRectF expected;
};

} // namespace

TEST(SelectionResize, EachHandleMovesTheSidesItTouches) {
    using enum ResizeHandle;
    const ResizeCase cases[] = {
        {"topLeft", topLeft, 10, 5, {110, 100, 190, 105}},
        {"top", top, 10, 5, {100, 100, 200, 105}},
        {"topRight", topRight, 10, 5, {100, 100, 210, 105}},
        {"left", left, 10, 5, {110, 100, 190, 100}},
        {"right", right, 10, 5, {100, 100, 210, 100}},
        {"bottomLeft", bottomLeft, 10, 5, {110, 105, 190, 95}},
        {"bottom", bottom, 10, 5, {100, 105, 200, 95}},
        {"bottomRight", bottomRight, 10, 5, {100, 105, 210, 95}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resizedRect(c.handle, kSelection, c.dx, c.dy), c.expected) << c.what;
}

TEST(SelectionResize, MinimumSizeKeepsTheOppositeSide) {
    using enum ResizeHandle;
    const ResizeCase cases[] = {
        // Width would be 5: the right side stays at 300.
        {"left to the right", left, 195, 0, {280, 100, 20, 100}},
        {"topLeft to the right", topLeft, 195, 0, {280, 100, 20, 100}},
        {"bottomLeft to the right", bottomLeft, 195, 0, {280, 100, 20, 100}},
        // Width would be 5: the left side stays at 100.
        {"right to the left", right, -195, 0, {100, 100, 20, 100}},
        {"topRight to the left", topRight, -195, 0, {100, 100, 20, 100}},
        // Height would be 12: the bottom stays at 100.
        {"top downwards", top, 0, -88, {100, 100, 200, 20}},
        {"topLeft downwards", topLeft, 0, -88, {100, 100, 200, 20}},
        // Height would be 12: the top stays at 200.
        {"bottom upwards", bottom, 0, 88, {100, 180, 200, 20}},
        {"bottomRight upwards", bottomRight, 0, 88, {100, 180, 200, 20}},
        // Both at once.
        {"topLeft into the far corner", topLeft, 195, -88, {280, 100, 20, 20}},
        {"bottomRight into the far corner", bottomRight, -195, 88, {100, 180, 20, 20}},
        // Past the opposite side by less than 20: still the minimum, the anchor side kept.
        {"right just past the left side", right, -210, 0, {100, 100, 20, 100}},
        // Past it by more: a mirrored rectangle, left as it is.
        {"right far past the left side", right, -250, 0, {100, 100, -50, 100}},
        {"bottom far past the top", bottom, 0, 150, {100, 250, 200, -50}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resizedRect(c.handle, kSelection, c.dx, c.dy), c.expected) << c.what;
}

TEST(SelectionFirstDrag, SpansPressAndPointerInAnyDirection) {
    EXPECT_EQ(spannedRect({300, 300}, {200, 250}), QRectF(200, 250, 100, 50));
    EXPECT_EQ(spannedRect({200, 250}, {300, 300}), QRectF(200, 250, 100, 50));
    EXPECT_EQ(spannedRect({10, 10}, {10, 10}), QRectF(10, 10, 0, 0));
}

TEST(SelectionFirstDrag, KeepsOnlyMoreThanTenByTen) {
    EXPECT_FALSE(isLargeEnough({0, 0, 10, 200}));
    EXPECT_FALSE(isLargeEnough({0, 0, 200, 10}));
    EXPECT_FALSE(isLargeEnough({0, 0, 0, 0}));
    EXPECT_TRUE(isLargeEnough({0, 0, 11, 11}));
    EXPECT_TRUE(isLargeEnough({0, 0, -11, -11}));
}

TEST(SelectionSizeLabel, PixelSizeTruncated) {
    EXPECT_EQ(sizeLabelText({0, 0, 200, 100}, 2.0), QStringLiteral("400 \u00D7 200"));
    EXPECT_EQ(sizeLabelText({0, 0, 100.7, 50.3}, 1.0), QStringLiteral("100 \u00D7 50"));
    EXPECT_EQ(sizeLabelText({0, 0, 33.5, 10}, 1.5), QStringLiteral("50 \u00D7 15"));
    EXPECT_EQ(sizeLabelText({300, 200, -200, -100}, 1.0), QStringLiteral("200 \u00D7 100"));
}

namespace {

struct LabelCase {
    const char* what;
    QRectF selection;
    std::optional<ToolbarPlacement> toolbar;
    QPointF expected;
};

} // namespace

TEST(SelectionSizeLabel, PlacementInEveryBranch) {
    const QSizeF bounds(1000, 800);
    const QSizeF box(80, 20); // bw + 8 = 88, 8 + bh = 28
    const std::optional<ToolbarPlacement> none;
    // Only the beside branch reads it, not the frame.
    const ToolbarPlacement atTop{{0, 0, 420, 48}, true};
    const auto placed = [&](QRectF selection) {
        return placeToolbar(selection, QSizeF(420, 48), bounds);
    };
    const LabelCase cases[] = {
        // No toolbar: above the selection, 12 points up, at its left edge.
        {"room above", {100, 100, 200, 100}, none, {100, 212}},
        {"no room above, room below", {100, 700, 200, 80}, none, {100, 672}},
        // The room test is strict: exactly touching the top edge does not fit.
        {"exactly no room above", {100, 700, 200, 72}, none, {100, 672}},
        {"just room above", {100, 700, 200, 71.9}, none, {100, 783.9}},
        {"no room above or below", {0, 0, 1000, 800}, none, {4, 776}},
        {"exactly no room below", {100, 28, 200, 772}, none, {104, 776}},
        // Toolbar below the selection.
        {"toolbar below, room above",
         {100, 100, 200, 100},
         placed({100, 100, 200, 100}),
         {100, 212}},
        // The toolbar takes the place below: the label goes inside rather than under it.
        {"touching the top, toolbar below",
         {100, 700, 200, 100},
         placed({100, 700, 200, 100}),
         {104, 776}},
        {"touching the top, toolbar below and clear of the label's place",
         {0, 700, 1000, 100},
         placed({0, 700, 1000, 100}),
         {0, 672}},
        // Toolbar above: beside the selection, tops aligned.
        {"toolbar at top, room left", {200, 100, 300, 100}, atTop, {112, 180}},
        {"toolbar at top, exactly no room left", {88, 100, 300, 100}, atTop, {396, 180}},
        {"toolbar at top, room right only", {50, 100, 300, 100}, atTop, {358, 180}},
        {"toolbar at top, no room either side", {50, 100, 900, 100}, atTop, {54, 176}},
        // Narrower than the label at the right edge: kept on the view, not cut off.
        {"inside, 39 x 40 at the top right",
         {961, 760, 39, 40},
         placed({961, 760, 39, 40}),
         {920, 776}},
        {"above, at the right edge", {980, 100, 20, 100}, none, {920, 212}},
        {"below, at the right edge", {970, 700, 30, 80}, none, {920, 672}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeLabelOrigin(c.selection, box, bounds, c.toolbar), c.expected) << c.what;
}

namespace {

struct ToolbarCase {
    const char* what;
    QRectF selection;
    QSizeF toolbar;
    ToolbarPlacement expected;
};

} // namespace

TEST(SelectionToolbarPlacement, EveryBranch) {
    const QSizeF bounds(1000, 800);
    const QSizeF bar(420, 48);
    const ToolbarCase cases[] = {
        {"below, centred", {300, 300, 400, 200}, bar, {{290, 244, 420, 48}, false}},
        {"below, exactly 8 from the bottom", {300, 64, 400, 200}, bar, {{290, 8, 420, 48}, false}},
        {"above: bottom less than h + 16 up",
         {300, 63, 400, 200},
         bar,
         {{290, 271, 420, 48}, true}},
        {"above, exactly touching the top margin",
         {300, 50, 400, 686},
         bar,
         {{290, 744, 420, 48}, true}},
        {"inside: covers the whole screen", {0, 0, 1000, 800}, bar, {{290, 8, 420, 48}, false}},
        {"inside: no room above", {300, 50, 400, 687}, bar, {{290, 58, 420, 48}, false}},
        {"kept off the right edge", {900, 300, 90, 100}, bar, {{572, 244, 420, 48}, false}},
        {"kept off the left edge", {0, 300, 50, 100}, bar, {{8, 244, 420, 48}, false}},
        {"wider than the screen", {300, 300, 400, 200}, {1200, 48}, {{8, 244, 1200, 48}, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeToolbar(c.selection, c.toolbar, bounds), c.expected) << c.what;
}

TEST(SelectionCornerMarks, RoundedLSixPointsOutsideEachCorner) {
    struct Case {
        ResizeHandle corner;
        QPointF first, armEnd, curveEnd, last;
    };
    using enum ResizeHandle;
    // Corner points c: (94, 94), (306, 94), (94, 206), (306, 206).
    const Case cases[] = {
        {bottomLeft, {94, 102}, {94, 112}, {112, 94}, {102, 94}},
        {bottomRight, {298, 94}, {288, 94}, {306, 112}, {306, 102}},
        {topLeft, {102, 206}, {112, 206}, {94, 188}, {94, 198}},
        {topRight, {306, 198}, {306, 188}, {288, 206}, {298, 206}},
    };
    for (const auto& c : cases) {
        const QPainterPath path = cornerMarkPath(c.corner, kSelection);
        ASSERT_EQ(path.elementCount(), 6) << resizeHandleName(c.corner);
        EXPECT_EQ(QPointF(path.elementAt(0)), c.first) << resizeHandleName(c.corner);
        EXPECT_EQ(QPointF(path.elementAt(1)), c.armEnd) << resizeHandleName(c.corner);
        EXPECT_EQ(QPointF(path.elementAt(4)), c.curveEnd) << resizeHandleName(c.corner);
        EXPECT_EQ(QPointF(path.elementAt(5)), c.last) << resizeHandleName(c.corner);
    }
}
