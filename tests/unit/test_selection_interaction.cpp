// SPDX-License-Identifier: GPL-3.0-or-later
// The selection's states under the pointer without a window: the first drag, the discard of a
// small one, the resize by a grip, and what each event reports.
#include "core/Geometry.h"
#include "editor/SelectionInteraction.h"
#include "support/SelectionTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace karvo;
using Change = SelectionInteraction::Change;

namespace {

// A finished selection (100, 100, 200, 100).
SelectionInteraction finished() {
    // Reaches the finished state by real events. No bounds are set, so a caller that wants them
    // calls setBounds afterwards.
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
    EXPECT_EQ(s.drag({250, 280}), Change::moved);
    // The press at (300, 300) is the upper right corner here: the drag went 50 left and 20 down,
    // and the rectangle starts at the smaller coordinates.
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
    // Sizes count from the press at (100, 100). (110, 300) is 10 wide and (300, 90) is 10 high,
    // and exactly 10 is still too small; (111, 89) is 11 in both directions, one of them
    // downwards.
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
            // After a discard a press begins a new drag, while on a finished selection the same
            // press would report none.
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
    // The selection's right side is at 300, so 303 lies in its 6 point band, and (95, 95) is 5
    // from both sides of the lower left corner. A press far outside neither drops the selection
    // nor starts a new one.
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
    // The pointer moved (-135, -75) from the grip, so the left side goes from 100 to -35 and the
    // bottom from 100 to 25, while the right side and the top stay at 300 and 200.
    EXPECT_EQ(s.drag({-40, 20}), Change::moved);
    EXPECT_EQ(s.rect(), QRectF(-35, 25, 335, 175)) << "the pointer may leave the view";
    // Movement counts from the press, not from the last drag: 395 - 95 = 300 puts the left side at
    // 400, 100 beyond the right one, hence the negative width.
    s.drag({395, 95});
    EXPECT_EQ(s.rect(), QRectF(400, 100, -100, 100)) << "mirrored while dragging";
    EXPECT_TRUE(s.isFinalized()) << "a resize does not undo the finish";

    EXPECT_EQ(s.release(), Change::finalized);
    EXPECT_FALSE(s.activeHandle());
    // The release turns (400, 100, -100, 100) into the same area with a positive width.
    EXPECT_EQ(s.rect(), QRectF(300, 100, 100, 100));
    // The next resize grabs the side now on the right.
    EXPECT_EQ(s.press({403, 150}), Change::resizeStarted);
    EXPECT_EQ(s.activeHandle(), ResizeHandle::right);
}

TEST(SelectionInteraction, APressDuringAResizeWhoseReleaseWentMissingStartsFromWhereItGot) {
    SelectionInteraction s = finished();
    // The grip is 3 right of the side and keeps that distance: the pointer at 353 puts the side at
    // 350. The second resize then adds 10 to the width of 250 already reached, not to the original
    // 200.
    s.press({303, 150});
    s.drag({353, 150});
    // No release: the next press on the new right side grips it again.
    EXPECT_EQ(s.press({353, 150}), Change::resizeStarted);
    s.drag({363, 150});
    s.release();
    EXPECT_EQ(s.rect(), QRectF(100, 100, 260, 100));
}

// The view of the right one of two 1920 × 1080 monitors: the pointer may go on to the left
// monitor (negative x) or past the edges while the button is down, the selection stays here.
TEST(SelectionInteraction, DragsKeepTheSelectionOnItsMonitor) {
    const QRectF monitor(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        QPointF press;
        std::vector<QPointF> path;
        QRectF expected;
    };
    // The moving corner is held to the monitor and the press point stays the anchor: y 1300
    // becomes 1080, which leaves 80 above 1000. Only the last point of a path counts, so a trip
    // outside leaves no trace after coming back in.
    const Case cases[] = {
        {"inside, untouched", {180, 780}, {{600, 480}}, QRectF(180, 480, 420, 300)},
        // From (2100, 300) to (1500, 600) on the desktop: 180 wide, not 600.
        {"onto the monitor on the left", {180, 780}, {{-420, 480}}, QRectF(0, 480, 180, 300)},
        {"above the top", {100, 1000}, {{300, 1300}}, QRectF(100, 1000, 200, 80)},
        {"past the lower right corner", {1800, 100}, {{2100, -50}}, QRectF(1800, 0, 120, 100)},
        {"out and back in", {500, 500}, {{-300, 500}, {400, 400}}, QRectF(400, 400, 100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionInteraction s;
        s.setBounds(monitor);
        s.press(c.press);
        for (const QPointF& p : c.path)
            s.drag(p);
        EXPECT_EQ(s.rect(), c.expected) << "while dragging";
        EXPECT_EQ(s.release(), Change::finalized);
        EXPECT_EQ(s.rect(), c.expected);
    }
}

TEST(SelectionInteraction, ResizesStopAtTheMonitorsEdges) {
    // The finished selection (100, 100, 200, 100) in a 400 × 300 view.
    const QRectF view(0, 0, 400, 300);
    struct Case {
        const char* what;
        QPointF grip;
        QPointF to;
        QRectF expected; // after the release
    };
    // Only the dragged side stops at the edge. In the carried-past row the right side would land
    // at -53 and is held at 0, so the mirrored rectangle runs from 100 back to 0 and is stored as
    // (0, 100, 100, 100).
    const Case cases[] = {
        {"left side past the left edge", {97, 150}, {-500, 150}, QRectF(0, 100, 300, 100)},
        {"top side past the top", {200, 203}, {200, 900}, QRectF(100, 100, 200, 200)},
        {"lower right corner past both", {305, 95}, {700, -80}, QRectF(100, 0, 300, 200)},
        {"right side carried past the left one and out",
         {303, 150},
         {-50, 150},
         QRectF(0, 100, 100, 100)},
        {"inside, as before", {303, 150}, {353, 170}, QRectF(100, 100, 250, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectionInteraction s = finished();
        s.setBounds(view);
        ASSERT_EQ(s.press(c.grip), Change::resizeStarted);
        s.drag(c.to);
        // The rectangle may be mirrored during the drag, so it is put in plain form before the
        // containment test.
        EXPECT_TRUE(view.contains(geom::standardized(*s.rect()))) << "while dragging";
        s.release();
        EXPECT_EQ(s.rect(), c.expected);
    }
}

TEST(SelectionInteraction, ASideCarriedPastTheOtherOffTheViewStopsWhereItLastFitted) {
    // (360, 100, 40, 100) against the right edge of a 400 × 300 view.
    SelectionInteraction s;
    s.setBounds(QRectF(0, 0, 400, 300));
    s.press({360, 100});
    s.drag({400, 200});
    s.release();
    ASSERT_EQ(s.rect(), QRectF(360, 100, 40, 100));
    ASSERT_EQ(s.press({357, 150}), Change::resizeStarted);
    // The grip at 357 is 3 left of the side at 360, so the pointer at 370 puts the side at 373 and
    // leaves 27 up to the right side at 400.
    s.drag({370, 150});
    EXPECT_EQ(s.rect(), QRectF(373, 100, 27, 100));
    // Past the right side and off the view: less than 20 would be left on screen.
    s.drag({450, 150});
    // The left side would go to 453, where the view ends at 400, so the rectangle of the drag
    // before is kept, also by the release.
    EXPECT_EQ(s.rect(), QRectF(373, 100, 27, 100));
    s.release();
    EXPECT_EQ(s.rect(), QRectF(373, 100, 27, 100));
}
