// The selection's states under the pointer without a window: the first drag, the discard of a
// small one, the resize by a grip, and what each event reports.
#include "editor/SelectionInteraction.h"
#include "support/SelectionTestSupport.h"

#include <gtest/gtest.h>

using namespace karvo;
using Change = SelectionInteraction::Change;

namespace {

// A finished selection (100, 100, 200, 100).
SelectionInteraction finished() {
    // Only the public events are used to get here, and 200 by 100 is well above the size that a
    // release discards.
    SelectionInteraction s;
    s.press({100, 100});
    s.drag({300, 200});
    s.release();
    return s;
}

} // namespace

TEST(SelectionInteraction, FirstDragSpansFromThePressAndFinalizesAtTheRelease) {
    SelectionInteraction s;
    EXPECT_TRUE(std::holds_alternative<SelectionInteraction::Idle>(s.state()));
    EXPECT_FALSE(s.rect());
    EXPECT_EQ(s.release(), Change::none) << "a release with nothing pressed";

    EXPECT_EQ(s.press({300, 300}), Change::started);
    EXPECT_EQ(s.rect(), QRectF(300, 300, 0, 0));
    // The pointer moves to smaller x and y, so the press becomes the far corner: x runs from 250
    // to 300 and y from 280 to 300, a plain 50 by 20.
    EXPECT_EQ(s.drag({250, 280}), Change::moved);
    EXPECT_EQ(s.rect(), QRectF(250, 280, 50, 20));
    EXPECT_FALSE(s.isFinalized());

    EXPECT_EQ(s.release(), Change::finalized);
    EXPECT_TRUE(std::holds_alternative<SelectionInteraction::Finalized>(s.state()));
    EXPECT_EQ(s.rect(), QRectF(250, 280, 50, 20));
    EXPECT_TRUE(s.isFinalized());
    EXPECT_EQ(s.drag({10, 10}), Change::none) << "a drag away from the grips moves nothing";
}

TEST(SelectionInteraction, TooSmallIsDiscardedAndThenStartsAgain) {
    struct Case {
        const char* what;
        QPointF to;
        Change expected;
    };
    // Both sides must exceed 10: 10 by 200 and 200 by 10 go, 11 by 11 stays. Two of the drags run
    // towards smaller y, so the direction must not matter.
    const Case cases[] = {
        {"a click", {100, 100}, Change::discarded},
        {"ten wide", {110, 300}, Change::discarded},
        {"ten high", {300, 90}, Change::discarded},
        {"eleven by eleven", {111, 89}, Change::finalized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionInteraction s;
        s.press({100, 100});
        s.drag(c.to);
        EXPECT_EQ(s.release(), c.expected);
        EXPECT_EQ(s.rect().has_value(), c.expected == Change::finalized);
        if (c.expected == Change::discarded) {
            EXPECT_EQ(s.press({5, 5}), Change::started);
        }
    }
}

TEST(SelectionInteraction, PressesOnTheFinishedSelectionTakeAGripOrGoOn) {
    struct Case {
        const char* what;
        QPointF p;
        Change expected;
        std::optional<ResizeHandle> handle;
    };
    // The y axis points up: the bottom edge is y = 100, which puts (95, 95) at the bottom-left
    // corner. The grips reach outside the rectangle, here by 3 and 5.
    const Case cases[] = {
        {"inside", {200, 150}, Change::none, std::nullopt},
        {"far outside", {500, 500}, Change::none, std::nullopt},
        {"right band", {303, 150}, Change::resizeStarted, ResizeHandle::right},
        {"bottom-left square", {95, 95}, Change::resizeStarted, ResizeHandle::bottomLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionInteraction s = finished();
        EXPECT_EQ(s.press(c.p), c.expected);
        EXPECT_EQ(s.activeHandle(), c.handle);
        EXPECT_TRUE(s.isFinalized());
        EXPECT_EQ(s.rect(), QRectF(100, 100, 200, 100));
    }
}

TEST(SelectionInteraction, ResizeFollowsThePointerAndStoresAMirroredRectanglePlainly) {
    SelectionInteraction s = finished();
    ASSERT_EQ(s.press({95, 95}), Change::resizeStarted);
    // The grip keeps its distance from the corner: pressed 5 left of and below (100, 100), a
    // pointer at (-40, 20) puts the corner at (-35, 25). The opposite corner (300, 200) stays, so
    // the size is 335 by 175.
    EXPECT_EQ(s.drag({-40, 20}), Change::moved);
    EXPECT_EQ(s.rect(), QRectF(-35, 25, 335, 175)) << "the pointer may leave the view";
    // The corner lands at x = 400, past the fixed edge at 300, so the width is 300 - 400 = -100
    // until the release swaps the sides.
    s.drag({395, 95});
    EXPECT_EQ(s.rect(), QRectF(400, 100, -100, 100)) << "mirrored while dragging";
    EXPECT_TRUE(s.isFinalized()) << "a resize does not undo the finish";

    EXPECT_EQ(s.release(), Change::finalized);
    EXPECT_FALSE(s.activeHandle());
    EXPECT_EQ(s.rect(), QRectF(300, 100, 100, 100));
    // The next resize grabs the side now on the right.
    EXPECT_EQ(s.press({403, 150}), Change::resizeStarted);
    EXPECT_EQ(s.activeHandle(), ResizeHandle::right);
}

TEST(SelectionInteraction, APressDuringAResizeWhoseReleaseWentMissingStartsFromWhereItGot) {
    SelectionInteraction s = finished();
    s.press({303, 150});
    s.drag({353, 150});
    // No release: the next press on the new right side grips it again.
    EXPECT_EQ(s.press({353, 150}), Change::resizeStarted);
    // Both grips sit 3 beyond the edge, which goes from 300 to 350 and then 360. The width of 260
    // shows that the second press kept the first 50.
    s.drag({363, 150});
    s.release();
    EXPECT_EQ(s.rect(), QRectF(100, 100, 260, 100));
}
