// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Annotation.h"
#include "editor/AnnotationColors.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

using namespace karvo;

namespace {

const QColor red = systemColor::red;

std::string str(const QPointF& p) {
    return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")";
}

// Compares each coordinate with the small rounding allowance of EXPECT_DOUBLE_EQ. A failure is
// reported at a line in this helper, so callers that loop add a SCOPED_TRACE to tell which case it
// was.
void expectPoint(const QPointF& actual, const QPointF& expected) {
    EXPECT_DOUBLE_EQ(actual.x(), expected.x()) << str(actual) << " vs " << str(expected);
    EXPECT_DOUBLE_EQ(actual.y(), expected.y()) << str(actual) << " vs " << str(expected);
}

TEST(AnnotationModel, CreationValues) {
    const QPointF p(10, 20);
    for (AnnotationTool tool :
         {AnnotationTool::arrow, AnnotationTool::line, AnnotationTool::rectangle}) {
        SCOPED_TRACE(static_cast<int>(tool));
        const std::optional<Annotation> a = Annotation::create(tool, p, red);
        // Stops before the optional is read, since reading an empty one would be undefined.
        ASSERT_TRUE(a.has_value());
        // Start and end are the same point at first: a new shape has no extent until its end is
        // dragged away.
        expectPoint(a->startPoint(), p);
        expectPoint(a->endPoint(), p);
        EXPECT_EQ(a->color(), red);
        EXPECT_FALSE(a->isSelected());
        EXPECT_FALSE(a->id().isNull());
    }
    // No tool means no annotation, and a text cannot be made this way either. It needs its words,
    // so it is built with its own constructor further down.
    EXPECT_FALSE(Annotation::create(AnnotationTool::none, p, red).has_value());
    EXPECT_FALSE(Annotation::create(AnnotationTool::text, p, red).has_value());

    // Read without a check, because the loop above has already left the test if one of these three
    // tools gave no annotation.
    const Annotation arrow = *Annotation::create(AnnotationTool::arrow, p, red);
    ASSERT_NE(arrow.as<ArrowAnnotation>(), nullptr);
    EXPECT_EQ(arrow.as<ArrowAnnotation>()->lineWidth, 3.0);
    EXPECT_EQ(arrow.as<ArrowAnnotation>()->arrowHeadLength, 15.0);
    // The value is pi/6, compared with a rounding allowance because it cannot be written exactly.
    EXPECT_DOUBLE_EQ(arrow.as<ArrowAnnotation>()->arrowHeadAngle, 0.5235987755982988);
    const Annotation line = *Annotation::create(AnnotationTool::line, p, red);
    ASSERT_NE(line.as<LineAnnotation>(), nullptr);
    EXPECT_EQ(line.as<LineAnnotation>()->lineWidth, 3.0);
    const Annotation box = *Annotation::create(AnnotationTool::rectangle, p, red);
    ASSERT_NE(box.as<RectangleAnnotation>(), nullptr);
    EXPECT_EQ(box.as<RectangleAnnotation>()->lineWidth, 3.0);

    const TextAnnotation text(p, red, QStringLiteral("hi"));
    expectPoint(text.endPoint, p);
    EXPECT_EQ(text.fontSize, 16.0);
    EXPECT_FALSE(text.isSelected);

    // Raw values other code stores and compares.
    EXPECT_EQ(static_cast<int>(AnnotationTool::rectangle), 2);
    EXPECT_EQ(static_cast<int>(AnnotationTool::text), 4);
    EXPECT_EQ(static_cast<int>(AnnotationHandle::topLeft), 2);
    EXPECT_EQ(static_cast<int>(AnnotationHandle::bottomRight), 5);
}

// The id belongs to the annotation and not to the object holding it, so a copy that is then moved
// or selected can still be matched with its original.
TEST(AnnotationModel, CopiesAreIndependentAndKeepTheirId) {
    const Annotation original = LineAnnotation({0, 0}, {100, 0}, red);
    Annotation copy = original;
    EXPECT_EQ(copy.id(), original.id());
    copy.moveBy(5, 5);
    copy.setSelected(true);
    expectPoint(original.startPoint(), {0, 0});
    EXPECT_FALSE(original.isSelected());
    // Two annotations built from equal values are still two annotations, so each construction has
    // to give a new id.
    EXPECT_NE(LineAnnotation({0, 0}, {1, 0}, red).id, LineAnnotation({0, 0}, {1, 0}, red).id);
}

TEST(AnnotationModel, SegmentDistance) {
    struct Row {
        QPointF p, a, b;
        double distance;
    };
    // The second point lies on the line drawn on through the segment, and the third is only 8 from
    // it; both give 10 because the distance stops at the end points. With both ends equal there is
    // no direction to project on, and the distance is to that point: (3, 4) gives 5. In the last
    // row the nearest point is (0, 10), so the result is the root of 200.
    const std::vector<Row> rows = {
        {{50, 10}, {0, 0}, {100, 0}, 10},                  // perpendicular
        {{110, 0}, {0, 0}, {100, 0}, 10},                  // beyond the end: to the end point
        {{-6, 8}, {0, 0}, {100, 0}, 10},                   // before the start: to the start point
        {{3, 4}, {0, 0}, {0, 0}, 5},                       // degenerate segment: to the point
        {{10, 0}, {-10, 0}, {10, 20}, 14.142135623730951}, // diagonal
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(str(r.p) + " to " + str(r.a) + "-" + str(r.b));
        EXPECT_NEAR(segmentDistance(r.p, r.a, r.b), r.distance, 1e-12);
    }
}

// A distance equal to the tolerance of 10 still hits. The points come in pairs around that limit,
// such as 10 and 10.5, so a change from inclusive to exclusive fails here.
TEST(AnnotationModel, HitTestsOfArrowLineAndRectangle) {
    struct Row {
        std::string what;
        Annotation annotation;
        QPointF p;
        bool hit;
    };
    const LineAnnotation line({0, 0}, {100, 0}, red);
    const ArrowAnnotation arrow({0, 0}, {100, 0}, red);
    // Start and end coincide, so the reach is a circle: (12, 12) is 7 away in both directions,
    // about 9.9 in all, and hits.
    const LineAnnotation dot({5, 5}, {5, 5}, red);
    const ArrowAnnotation arrowDot({5, 5}, {5, 5}, red);
    const RectangleAnnotation box({0, 0}, {100, 100}, red);
    // The same square as box with its two points swapped, as when it is drawn from the upper right
    // to the lower left.
    const RectangleAnnotation reversed({100, 100}, {0, 0}, red);
    std::vector<Row> rows = {
        {"line 10 above", line, {50, 10}, true},
        {"line 10.5 above", line, {50, 10.5}, false},
        {"line 10 past the end", line, {110, 0}, true},
        {"line 11 before the start", line, {-11, 0}, false},
        {"line on the segment", line, {30, 0}, true},
        {"arrow near its tip", arrow, {100, 10}, true},
        {"arrow 10.5 below", arrow, {50, -10.5}, false},
        {"degenerate line, 10 away", dot, {5, 15}, true},
        {"degenerate line, diagonal 9.9", dot, {12, 12}, true},
        {"degenerate line, 10.5 away", dot, {5, 15.5}, false},
        {"degenerate arrow, 10 away", arrowDot, {15, 5}, true},
        {"degenerate arrow, 11 away", arrowDot, {-6, 5}, false},
    };
    // Both storage orders of the same box behave alike.
    for (const RectangleAnnotation& r : {box, reversed}) {
        // Names the storage order in the trace, since the same eight points are tried on both
        // boxes.
        const std::string order = r.startPoint.x() > r.endPoint.x() ? "reversed box: " : "box: ";
        // Only the outline can be hit. The middle is 50 from every side, so a click there passes
        // through the rectangle.
        rows.push_back({order + "inside", r, {50, 50}, false});
        // y grows upwards in these coordinates, so the top side is at 100 and 95 lies below it.
        rows.push_back({order + "5 below the top", r, {50, 95}, true});
        rows.push_back({order + "5 right of the right side", r, {105, 50}, true});
        rows.push_back({order + "10 below the bottom", r, {50, -10}, true});
        rows.push_back({order + "10.5 below the bottom", r, {50, -10.5}, false});
        rows.push_back({order + "10 inside the left side", r, {10, 50}, true});
        rows.push_back({order + "10.5 inside the right side", r, {89.5, 50}, false});
        // The offset from the corner (0, 100) is (-6, 8), a distance of exactly 10, so the reach
        // is rounded at the corners.
        rows.push_back({order + "outside a corner, diagonal 10", r, {-6, 108}, true});
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what + " at " + str(r.p));
        EXPECT_EQ(r.annotation.hitTest(r.p, 10), r.hit);
    }
}

TEST(AnnotationModel, TextHitsItsBlockGrownByTheToleranceLeftAndBottomInclusive) {
    const TextAnnotation text({20, 200}, red, QStringLiteral("Label"));
    // The size depends on the font in use, so the points below are worked out from the block and
    // not written as fixed numbers.
    const QRectF b = text.block();
    ASSERT_GT(b.width(), 0);
    ASSERT_GT(b.height(), 0);
    // The block hangs down from startPoint.
    EXPECT_DOUBLE_EQ(b.x(), 20);
    // With y growing upwards, y() is the lower edge of the block, and y() plus the height is the
    // upper edge, at the start point.
    EXPECT_DOUBLE_EQ(b.y() + b.height(), 200);

    const double left = b.x(), right = b.x() + b.width();
    const double bottom = b.y(), top = b.y() + b.height();
    const double midX = b.center().x(), midY = b.center().y();
    struct Row {
        const char* what;
        QPointF p;
        bool hit;
    };
    // The grown block contains its left and lower edges but not its right and upper ones, hence 10
    // left hits and 10 right misses. This differs from lines and rectangles, where the limit
    // counts on all sides.
    const std::vector<Row> rows = {
        {"inside", {midX, midY}, true},
        {"10 left", {left - 10, midY}, true},
        {"10.01 left", {left - 10.01, midY}, false},
        {"10 below", {midX, bottom - 10}, true},
        {"10.01 below", {midX, bottom - 10.01}, false},
        {"lower-left corner of the grown block", {left - 10, bottom - 10}, true},
        {"just under 10 right", {right + 9.99, midY}, true},
        {"10 right", {right + 10, midY}, false},
        {"just under 10 above", {midX, top + 9.99}, true},
        {"10 above", {midX, top + 10}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(text.hitTest(r.p, 10), r.hit);
    }

    // Without words nothing can be hit, not even at the start point, which the tolerance around a
    // block of no size would otherwise reach.
    TextAnnotation empty = text;
    empty.text.clear();
    EXPECT_FALSE(empty.hitTest({midX, midY}, 10));
    EXPECT_FALSE(empty.hitTest({20, 200}, 10));
}

TEST(AnnotationModel, LineBreaksMakeATallerBlock) {
    const TextAnnotation one({0, 100}, red, QStringLiteral("one"));
    const TextAnnotation two({0, 100}, red, QStringLiteral("one\ntwo"));
    // The factor leaves room for line spacing that differs between fonts, while still ruling out a
    // block that ignores the line break.
    EXPECT_GT(two.blockSize().height(), 1.5 * one.blockSize().height());
    // The upper edge stays at the start point, so further lines extend the block downwards.
    EXPECT_DOUBLE_EQ(two.block().y() + two.block().height(), 100);
}

TEST(AnnotationModel, HandlePositionsAndGrabbing) {
    const Annotation line = LineAnnotation({0, 0}, {100, 0}, red);
    // Only 10 long, so a point between the ends is within reach of both and shows which one is
    // preferred.
    const Annotation shortLine = ArrowAnnotation({0, 0}, {10, 0}, red);
    const Annotation box = RectangleAnnotation({100, 100}, {0, 0}, red); // stored reversed
    const Annotation tinyBox = RectangleAnnotation({0, 0}, {10, 10}, red);
    const Annotation text = TextAnnotation({0, 100}, red, QStringLiteral("text"));

    const HandlePoints boxHandles = box.handles();
    // Checked first, because the loop below reads four entries by index.
    ASSERT_EQ(boxHandles.size(), 4);
    // The order is part of the behaviour: where several handles are in reach, the first in this
    // list is the one grabbed.
    const AnnotationHandle order[] = {AnnotationHandle::bottomLeft, AnnotationHandle::bottomRight,
                                      AnnotationHandle::topLeft, AnnotationHandle::topRight};
    // Named by where the corners lie and not by which point was stored first, though this box is
    // stored from upper right to lower left.
    const QPointF corners[] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxHandles[i].handle, order[i]);
        expectPoint(boxHandles[i].point, corners[i]);
    }
    // Having no handles, a text can be moved but not reshaped.
    EXPECT_TRUE(text.handles().isEmpty());

    using H = std::optional<AnnotationHandle>;
    struct Row {
        const char* what;
        Annotation annotation;
        QPointF p;
        H expected;
    };
    // A handle reaches 12, inclusive, and unlike in hitTest the caller does not pass this
    // distance. It is measured straight, not per axis: (108, 108) is about 11.3 from the corner
    // (100, 100). In the tiny box (5, 5) is about 7.1 from all four corners, so the order of the
    // handles decides.
    const std::vector<Row> rows = {
        {"12 from the start", line, {12, 0}, AnnotationHandle::start},
        {"12.5 from the start", line, {12.5, 0}, std::nullopt},
        {"12 above the start", line, {0, 12}, AnnotationHandle::start},
        {"12 from the end", line, {88, 0}, AnnotationHandle::end},
        {"12.5 from the end", line, {87.5, 0}, std::nullopt},
        {"both ends in reach: start wins", shortLine, {5, 0}, AnnotationHandle::start},
        {"near the tip only", shortLine, {20, 0}, AnnotationHandle::end},
        {"bottom-left", box, {5, 5}, AnnotationHandle::bottomLeft},
        {"bottom-right", box, {95, -5}, AnnotationHandle::bottomRight},
        {"top-left", box, {-5, 95}, AnnotationHandle::topLeft},
        {"top-right", box, {108, 108}, AnnotationHandle::topRight},
        {"middle of a side", box, {50, 0}, std::nullopt},
        {"all corners in reach: bottom-left wins", tinyBox, {5, 5}, AnnotationHandle::bottomLeft},
        {"bottom corners in reach: bottom-right next",
         tinyBox,
         {12, -2},
         AnnotationHandle::bottomRight},
        {"text has none", text, {0, 100}, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.annotation.grabHandle(r.p), r.expected);
    }
}

TEST(AnnotationModel, ReshapeByEveryHandle) {
    struct Row {
        const char* what;
        Annotation annotation;
        AnnotationHandle handle;
        QPointF q;
        QPointF start, end;
    };
    const Annotation line = LineAnnotation({0, 0}, {100, 0}, red);
    const Annotation box = RectangleAnnotation({0, 0}, {100, 100}, red);
    const Annotation reversed = RectangleAnnotation({100, 100}, {0, 0}, red);
    const Annotation diagonal = RectangleAnnotation({0, 100}, {100, 0}, red);
    // The opposite corner stays fixed, taken from where the box lies and not from how it was
    // stored. For topLeft dragged to (20, 80), the start takes the new x with the lower edge, (20,
    // 0), and the end takes the right edge with the new y, (100, 80). Dragging past the opposite
    // corner keeps this scheme and does not sort the points: (150, -30) gives (150, 0) and (100,
    // -30).
    const std::vector<Row> rows = {
        {"line start", line, AnnotationHandle::start, {10, 20}, {10, 20}, {100, 0}},
        {"line end", line, AnnotationHandle::end, {90, -20}, {0, 0}, {90, -20}},
        {"topLeft", box, AnnotationHandle::topLeft, {20, 80}, {20, 0}, {100, 80}},
        {"topRight", box, AnnotationHandle::topRight, {120, 130}, {0, 0}, {120, 130}},
        {"bottomLeft", box, AnnotationHandle::bottomLeft, {10, 20}, {10, 20}, {100, 100}},
        {"bottomRight", box, AnnotationHandle::bottomRight, {90, 10}, {0, 100}, {90, 10}},
        {"topLeft of a reversed box",
         reversed,
         AnnotationHandle::topLeft,
         {20, 80},
         {20, 0},
         {100, 80}},
        {"bottomRight of a reversed box",
         reversed,
         AnnotationHandle::bottomRight,
         {90, 10},
         {0, 100},
         {90, 10}},
        {"topRight of a box stored top-left first",
         diagonal,
         AnnotationHandle::topRight,
         {50, 60},
         {0, 0},
         {50, 60}},
        {"topLeft dragged past the opposite corner",
         box,
         AnnotationHandle::topLeft,
         {150, -30},
         {150, 0},
         {100, -30}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Works on a copy, since the id of the untouched annotation is needed for the comparison
        // below.
        Annotation a = r.annotation;
        a.reshape(r.handle, r.q);
        expectPoint(a.startPoint(), r.start);
        expectPoint(a.endPoint(), r.end);
        // Reshaping changes the annotation in place and must not turn it into a new one.
        EXPECT_EQ(a.id(), r.annotation.id());
    }

    Annotation text = TextAnnotation({0, 100}, red, QStringLiteral("text"));
    // A handle that a text does not have is ignored, so the text stays where it was.
    text.reshape(AnnotationHandle::start, {50, 50});
    expectPoint(text.startPoint(), {0, 100});
}

TEST(AnnotationModel, MoveByMovesBothPointsOfEveryKind) {
    TextAnnotation text({10, 20}, red, QStringLiteral("t"));
    text.endPoint = {30, 40}; // drawing ignores it, but it travels along
    const std::vector<Annotation> kinds = {
        ArrowAnnotation({10, 20}, {30, 40}, red),
        LineAnnotation({10, 20}, {30, 40}, red),
        RectangleAnnotation({10, 20}, {30, 40}, red),
        text,
    };
    for (const Annotation& original : kinds) {
        SCOPED_TRACE(original.kind().index());
        Annotation moved = original;
        // Both points shift by the same offset: (10, 20) becomes (15, 15) and (30, 40) becomes
        // (35, 35).
        moved.moveBy(5, -5);
        expectPoint(moved.startPoint(), {15, 15});
        expectPoint(moved.endPoint(), {35, 35});
        // Nothing else changes.
        moved.moveBy(-5, 5);
        // Compares the whole annotation, so a move that also touched another compared value would
        // show. All offsets are small whole numbers, so moving there and back loses nothing to
        // rounding.
        EXPECT_EQ(moved, original);
    }
}

} // namespace
