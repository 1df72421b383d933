// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of the annotation editing: each gesture one step taken back and made again
// exactly, gestures that change nothing leaving no step, the redo steps dropped by a new
// change, the selection kept on its annotation, and the bound on the steps kept.
#include "editor/AnnotationColors.h"
#include "editor/AnnotationEditing.h"
#include "editor/AnnotationHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace karvo;

namespace {

const QColor red = systemColor::red;
// Passed to each press and drag. The gesture points written out in these tests all lie inside it,
// so no result here depends on what happens at its edges.
const QRectF selection(0, 0, 200, 150);

// Takes the place of the real text input. A test types by assigning content directly, and isOpen
// shows whether an input is still running.
class FakeTextBox final : public AnnotationTextBox {
public:
    void open(const QPointF&, const QColor&, const QString& t, bool) override {
        isOpen = true;
        // Overwrites content with the text offered for editing, so a test has to assign its own
        // words after the press that opens the box, not before.
        content = t;
    }
    QString text() const override { return content; }
    void close() override { isOpen = false; }

    bool isOpen = false;
    QString content;
};

// Builds the text shown when a comparison of lists fails. Numbers carry six decimals, as in
// (10.000000,10.000000)-(60.000000,10.000000). Ids and the selected flag are left out, so two
// lists that differ only there print alike.
std::string describe(const std::vector<Annotation>& list) {
    std::string out;
    for (const Annotation& a : list) {
        const QPointF s = a.startPoint();
        const QPointF e = a.endPoint();
        out += std::to_string(a.kind().index()) + ":(" + std::to_string(s.x()) + "," +
               std::to_string(s.y()) + ")-(" + std::to_string(e.x()) + "," + std::to_string(e.y()) +
               ")";
        if (const auto* text = a.as<TextAnnotation>())
            out += " \"" + text->text.toStdString() + "\"";
        out += a.color() == red ? " red; " : " other; ";
    }
    return out;
}

// A line, a rectangle and a text, then the gestures as the view forwards them.
class Editor {
public:
    // Each append is a step in the history as well, so a fresh Editor starts with steps that undo
    // could take back. The line gets index 0, the rectangle 1 and the text 2.
    Editor() {
        editing.setTextBox(&box);
        editing.appendAnnotation(line);
        editing.appendAnnotation(rectangle);
        editing.appendAnnotation(text);
    }

    // A whole mouse gesture from press to release. An empty through makes it a click without any
    // drag, which is how the tests select something.
    void stroke(AnnotationTool tool, const QPointF& from, const std::vector<QPointF>& through) {
        editing.press(from, 1, tool, selection);
        for (const QPointF& p : through)
            editing.drag(p, selection);
        editing.release();
    }
    void type(const QPointF& at, const QString& t) {
        // The press has to come first: it opens the box, and only then can content hold what is
        // typed until the commit.
        editing.press(at, 1, AnnotationTool::text, selection);
        box.content = t;
        editing.commitTextInput();
    }
    void editText(const QString& t) {
        // Pressing with 2 and no drawing tool reopens the existing text instead of starting a new
        // one. The point comes from the seeded copy, so this works only while the text is still
        // where the constructor put it.
        editing.press(text.block().center(), 2, AnnotationTool::none, selection);
        editing.release();
        box.content = t;
        editing.commitTextInput();
    }
    // Refers to the live list, which later gestures change. A test that wants to keep a state has
    // to copy it into a vector of its own.
    const std::vector<Annotation>& list() const { return editing.annotations(); }

    // The three seeds lie well apart, so a press meets one of them at most. The point (35, 10)
    // used to pick this line is 25 from either end, too far to grab an end, so it takes the whole
    // line.
    const LineAnnotation line{{10, 10}, {60, 10}, red};
    const RectangleAnnotation rectangle{{100, 20}, {160, 70}, red};
    const TextAnnotation text{{20, 140}, red, QStringLiteral("hello")};
    // Declared before editing and so destroyed after it, because editing holds a pointer to this
    // box.
    FakeTextBox box;
    AnnotationEditing editing;
};

struct GestureCase {
    const char* what;
    std::function<void(Editor&)> gesture;
    bool isStep; // false: the gesture changes no annotation and leaves no step
};

// Each case runs on a fresh Editor. Blank input counts differently by where it lands: replacing
// "hello" with two spaces is a step, while blank new text is none.
const GestureCase gestureCases[] = {
    {"arrow drawn",
     [](Editor& e) {
         e.stroke(AnnotationTool::arrow, {20, 100}, {{50, 90}, {80, 110}});
     },
     true},
    {"line drawn",
     [](Editor& e) {
         e.stroke(AnnotationTool::line, {20, 100}, {{80, 110}});
     },
     true},
    {"rectangle drawn",
     [](Editor& e) {
         e.stroke(AnnotationTool::rectangle, {20, 60}, {{40, 70}, {80, 110}});
     },
     true},
    {"drawn in a colour chosen before",
     [](Editor& e) {
         // Nothing is selected yet, so the choice affects only what is drawn next. It must not add
         // a step of its own, or this case would count two.
         e.editing.setSelectedAnnotationColor(systemColor::blue);
         e.stroke(AnnotationTool::rectangle, {20, 60}, {{80, 110}});
     },
     true},
    {"moved in several drag steps",
     [](Editor& e) {
         // Two drags shift the line by (10, 20) in total, to (20, 30)-(70, 30), and still make one
         // step, since the step belongs to the gesture and not to the single drag.
         e.stroke(AnnotationTool::none, {35, 10}, {{40, 20}, {45, 30}});
     },
     true},
    {"reshaped by a corner",
     [](Editor& e) {
         e.stroke(AnnotationTool::none, {160, 70}, {{170, 80}, {180, 90}});
     },
     true},
    {"an end dragged",
     [](Editor& e) {
         // The press is exactly on the line's end point, so only that end moves, to (90, 40), and
         // the start stays at (10, 10).
         e.stroke(AnnotationTool::none, {60, 10}, {{90, 40}});
     },
     true},
    {"deleted",
     [](Editor& e) {
         // The middle of the rectangle's lower side, 30 from the nearest corners, so the click
         // selects the rectangle without grabbing a corner. Only the deletion that follows is a
         // step.
         e.stroke(AnnotationTool::none, {130, 20}, {});
         e.editing.deleteSelected();
     },
     true},
    {"text typed",
     [](Editor& e) {
         e.type({50, 80}, QStringLiteral("new words"));
     },
     true},
    {"text edited", [](Editor& e) { e.editText(QStringLiteral("changed")); }, true},
    {"text emptied", [](Editor& e) { e.editText(QStringLiteral("  ")); }, true},
    {"selected only",
     [](Editor& e) {
         // Selecting must not show in the comparison of the lists, otherwise a plain click would
         // look like a change.
         e.stroke(AnnotationTool::none, {35, 10}, {});
     },
     false},
    {"moved back to where it was",
     [](Editor& e) {
         // The drags go out by (10, 20) and back again. What counts is where the line ends up on
         // release, not that it moved on the way.
         e.stroke(AnnotationTool::none, {35, 10}, {{45, 30}, {35, 10}});
     },
     false},
    {"a click with a drawing tool",
     [](Editor& e) {
         e.stroke(AnnotationTool::rectangle, {20, 60}, {});
     },
     false},
    {"blank text typed",
     [](Editor& e) {
         e.type({50, 80}, QStringLiteral(" \n "));
     },
     false},
    {"text edited to the same", [](Editor& e) { e.editText(QStringLiteral("hello ")); }, false},
    {"colour chosen", [](Editor& e) { e.editing.setSelectedAnnotationColor(systemColor::blue); },
     false},
    {"nothing to delete", [](Editor& e) { e.editing.deleteSelected(); }, false},
};

TEST(AnnotationHistoryTest, EachGestureIsOneStepUndoneAndRedoneExactly) {
    for (const GestureCase& c : gestureCases) {
        SCOPED_TRACE(c.what);
        Editor e;
        const std::vector<Annotation> before = e.list();
        // Compared as a difference, because the seeding in the constructor has already filled some
        // steps.
        const std::size_t steps = e.editing.history().size();
        c.gesture(e);
        const std::vector<Annotation> after = e.list();
        if (!c.isStep) {
            EXPECT_EQ(after, before) << describe(after);
            EXPECT_EQ(e.editing.history().size(), steps);
            // Undoing here would take back one of the seeding appends, which has nothing to do
            // with the gesture.
            continue;
        }
        // If the gesture did nothing, the undo and redo checks below would compare equal lists and
        // prove nothing. The ASSERT leaves the whole test, so the cases after a failing one do not
        // run.
        ASSERT_NE(after, before) << describe(after);
        EXPECT_EQ(e.editing.history().size(), steps + 1);

        EXPECT_TRUE(e.editing.undo());
        EXPECT_EQ(e.list(), before) << describe(e.list());
        EXPECT_TRUE(e.editing.canRedo());
        EXPECT_TRUE(e.editing.redo());
        EXPECT_EQ(e.list(), after) << describe(e.list());
        EXPECT_FALSE(e.editing.canRedo());
        EXPECT_FALSE(e.editing.redo());
    }
}

TEST(AnnotationHistoryTest, MixedGesturesUndoAndRedoInOrderAndANewChangeDropsTheRedoSteps) {
    Editor e;
    // states[i] is the list after i gestures: 0 seeded, 1 arrow drawn, 2 line moved, 3 rectangle
    // reshaped, 4 arrow deleted.
    std::vector<std::vector<Annotation>> states{e.list()};
    e.stroke(AnnotationTool::arrow, {20, 100}, {{80, 110}});
    states.push_back(e.list());
    e.stroke(AnnotationTool::none, {35, 10}, {{45, 30}}); // the line moved
    states.push_back(e.list());
    e.stroke(AnnotationTool::none, {160, 70}, {{180, 90}}); // the rectangle reshaped
    states.push_back(e.list());
    // The midpoint of the arrow from (20, 100) to (80, 110), about 30 from both ends, so the click
    // selects it and grabs no end.
    e.stroke(AnnotationTool::none, {50, 105}, {}); // the arrow selected
    e.editing.deleteSelected();
    states.push_back(e.list());

    // Three undos, ending at states[1]. The drawing of the arrow itself stays done.
    for (int i = 3; i >= 1; --i) {
        ASSERT_TRUE(e.editing.undo());
        EXPECT_EQ(e.list(), states[static_cast<std::size_t>(i)]) << "undone to " << i;
    }
    // Stops one short of states[4], so that the deletion is still waiting to be redone when the
    // next gestures come.
    for (int i = 2; i <= 3; ++i) {
        ASSERT_TRUE(e.editing.redo());
        EXPECT_EQ(e.list(), states[static_cast<std::size_t>(i)]) << "redone to " << i;
    }
    ASSERT_TRUE(e.editing.canRedo()); // the deletion

    // A press that changes nothing keeps the redo steps; a change drops them.
    e.stroke(AnnotationTool::none, {130, 20}, {});
    EXPECT_TRUE(e.editing.canRedo());
    e.stroke(AnnotationTool::line, {120, 120}, {{180, 130}});
    EXPECT_FALSE(e.editing.canRedo());
    EXPECT_FALSE(e.editing.redo());
    ASSERT_EQ(e.list().size(), states[3].size() + 1);
    EXPECT_NE(e.list().back().as<LineAnnotation>(), nullptr);

    // The new line goes first, then the reshaping. The dropped deletion must leave no gap between
    // them.
    ASSERT_TRUE(e.editing.undo());
    EXPECT_EQ(e.list(), states[3]);
    ASSERT_TRUE(e.editing.undo());
    EXPECT_EQ(e.list(), states[2]);
}

TEST(AnnotationHistoryTest, TheSelectionStaysOnItsAnnotationAndGoesWithIt) {
    Editor e;
    e.stroke(AnnotationTool::arrow, {20, 100}, {{80, 110}});
    // Kept by id, because the arrow's index changes between 3 and 2 as the line in front of it
    // goes and returns.
    const QUuid arrow = e.list().back().id();
    e.stroke(AnnotationTool::none, {35, 10}, {}); // the line, in front of everything else
    ASSERT_EQ(e.editing.selectedAnnotationIndex(), 0u);
    e.editing.deleteSelected();
    e.stroke(AnnotationTool::none, {50, 105}, {});
    // With the line gone the list is rectangle, text, arrow, so the arrow has moved from 3 to 2.
    ASSERT_EQ(e.editing.selectedAnnotationIndex(), 2u);

    // The line comes back in front of the arrow, which stays selected.
    ASSERT_TRUE(e.editing.undo());
    ASSERT_EQ(e.editing.selectedAnnotationIndex(), 3u);
    EXPECT_EQ(e.list()[3].id(), arrow);
    ASSERT_TRUE(e.editing.redo());
    ASSERT_EQ(e.editing.selectedAnnotationIndex(), 2u);
    EXPECT_EQ(e.list()[2].id(), arrow);

    // Undoing the arrow's drawing takes the selection with it; redrawing does not select it.
    ASSERT_TRUE(e.editing.undo());
    ASSERT_TRUE(e.editing.undo());
    EXPECT_FALSE(e.editing.selectedAnnotationIndex());
    ASSERT_TRUE(e.editing.redo());
    EXPECT_EQ(e.list().back().id(), arrow);
    EXPECT_FALSE(e.editing.selectedAnnotationIndex());
}

TEST(AnnotationHistoryTest, NothingIsUndoneInTheMiddleOfAGestureOrWhileTyping) {
    Editor e;
    const std::vector<Annotation> seeded = e.list();
    // Compares only the number of annotations, so it fits all three situations. The exact list is
    // compared once the drag has been released and undone.
    const auto expectRefused = [&](const char* what) {
        EXPECT_FALSE(e.editing.undo()) << what;
        EXPECT_FALSE(e.editing.redo()) << what;
        EXPECT_EQ(e.list().size(), seeded.size()) << what;
    };

    e.editing.press({20, 60}, 1, AnnotationTool::rectangle, selection);
    e.editing.drag({80, 110}, selection);
    expectRefused("drawing");
    // The unfinished rectangle is held here and not in the list, which is why the count above had
    // not grown.
    ASSERT_TRUE(e.editing.currentAnnotation());
    e.editing.release();
    ASSERT_EQ(e.list().size(), seeded.size() + 1);
    // Besides showing that undo works again after the release, this leaves a step to redo, so the
    // refused redo in the drag below is refused because of the gesture and not for lack of a step.
    ASSERT_TRUE(e.editing.undo());

    e.editing.press({35, 10}, 1, AnnotationTool::none, selection);
    e.editing.drag({45, 30}, selection);
    expectRefused("dragging");
    e.editing.release();
    ASSERT_TRUE(e.editing.undo());
    EXPECT_EQ(e.list(), seeded);

    e.editing.press({50, 80}, 1, AnnotationTool::text, selection);
    e.box.content = QStringLiteral("typing");
    expectRefused("typing");
    // A refused undo must not close the input or lose what has been typed.
    EXPECT_TRUE(e.box.isOpen);
}

TEST(AnnotationHistoryTest, UndoMarksOnlyTheChangedAnnotationsOldAndNewPlace) {
    Editor e;
    e.stroke(AnnotationTool::none, {35, 10}, {{45, 30}}); // the line, 20 up
    e.editing.clearSelection();
    // The result is dropped on purpose. The drag marked the same two places that undo will mark,
    // so without this the first pass could succeed on the drag's area alone.
    e.editing.takeDirtyRect();

    for (const char* what : {"undo", "redo"}) {
        SCOPED_TRACE(what);
        // The order of the two passes matters: redo has a step to make again only after the undo.
        ASSERT_TRUE(std::string(what) == "undo" ? e.editing.undo() : e.editing.redo());
        const QRectF dirty = e.editing.takeDirtyRect();
        EXPECT_TRUE(dirty.contains(QPointF(10, 10)));
        EXPECT_TRUE(dirty.contains(QPointF(60, 10)));
        EXPECT_TRUE(dirty.contains(QPointF(20, 30)));
        EXPECT_TRUE(dirty.contains(QPointF(70, 30)));
        // A dirty area covering everything would pass the four checks above; these two make sure
        // that it stays near the line.
        EXPECT_FALSE(dirty.intersects(e.rectangle.bounds()));
        EXPECT_FALSE(dirty.intersects(e.text.bounds()));
    }
}

TEST(AnnotationHistoryTest, KeepsTheLast500Steps) {
    AnnotationEditing editing;
    // Runs 501 times, one append more than the history keeps.
    for (int i = 0; i <= 500; ++i)
        editing.appendAnnotation(LineAnnotation({0, double(i)}, {10, double(i)}, red));
    EXPECT_EQ(editing.history().size(), AnnotationHistory::maxSteps);
    int undone = 0;
    while (editing.undo())
        ++undone;
    EXPECT_EQ(undone, 500);
    // Only the step was forgotten, not its effect: the very first line, at y 0, can no longer be
    // undone and stays in the list.
    ASSERT_EQ(editing.annotations().size(), 1u); // the oldest step is gone
    EXPECT_EQ(editing.annotations()[0].startPoint(), QPointF(0, 0));
    // Goes on with the same counter, so 500 undos and 500 redos make 1000.
    while (editing.redo())
        ++undone;
    EXPECT_EQ(undone, 1000);
    EXPECT_EQ(editing.annotations().size(), 501u);
}

// Applying one change to a list of three, with an index held on each of them and one on none.
TEST(AnnotationHistoryTest, AChangeKeepsHeldIndicesOnTheirAnnotations) {
    const LineAnnotation a({0, 0}, {10, 0}, red);
    const LineAnnotation b({0, 10}, {10, 10}, red);
    const LineAnnotation c({0, 20}, {10, 20}, red);
    const LineAnnotation n({0, 30}, {10, 30}, red);
    struct Case {
        const char* what;
        AnnotationChange change;
        bool applies;
        std::vector<QUuid> list;
        std::vector<std::optional<std::size_t>> held; // the indices held on a, b, c
    };
    const std::optional<std::size_t> none;
    // An insertion at or before a held index moves it up by one, a removal before it moves it
    // down, and a removal of its own annotation empties it. A replacement leaves it in place,
    // though n now stands there. With three entries, index 3 is valid for an insertion, as
    // appending, but not for a removal or a replacement.
    const Case cases[] = {
        {"inserted in front",
         AnnotationChange::inserted(0, n),
         true,
         {n.id, a.id, b.id, c.id},
         {1, 2, 3}},
        {"inserted between",
         AnnotationChange::inserted(1, n),
         true,
         {a.id, n.id, b.id, c.id},
         {0, 2, 3}},
        {"appended", AnnotationChange::inserted(3, n), true, {a.id, b.id, c.id, n.id}, {0, 1, 2}},
        {"removed in front", AnnotationChange::removed(0, a), true, {b.id, c.id}, {none, 0, 1}},
        {"removed between", AnnotationChange::removed(1, b), true, {a.id, c.id}, {0, none, 1}},
        {"replaced", AnnotationChange::replaced(1, b, n), true, {a.id, n.id, c.id}, {0, 1, 2}},
        {"inserted past the end",
         AnnotationChange::inserted(4, n),
         false,
         {a.id, b.id, c.id},
         {0, 1, 2}},
        {"removed past the end",
         AnnotationChange::removed(3, n),
         false,
         {a.id, b.id, c.id},
         {0, 1, 2}},
        {"replaced past the end",
         AnnotationChange::replaced(3, b, n),
         false,
         {a.id, b.id, c.id},
         {0, 1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Annotation> list{a, b, c};
        std::optional<std::size_t> onA = 0, onB = 1, onC = 2, onNothing;
        // The held indices are passed by address and corrected in place. A change that does not
        // apply returns false and must leave both the list and the indices as they were.
        EXPECT_EQ(k.change.apply(list, {&onA, &onB, &onC, &onNothing}), k.applies);
        std::vector<QUuid> ids;
        ids.reserve(list.size());
        for (const Annotation& x : list)
            ids.push_back(x.id());
        EXPECT_EQ(ids, k.list);
        EXPECT_EQ(onA, k.held[0]);
        EXPECT_EQ(onB, k.held[1]);
        EXPECT_EQ(onC, k.held[2]);
        // An index that was empty before has to stay empty, whatever the change.
        EXPECT_FALSE(onNothing);

        // And back again.
        if (k.applies) {
            // The reverse of removing b at 1 has to put b back at 1. Only the list is compared
            // afterwards, not the held indices.
            EXPECT_TRUE(k.change.reversed().apply(list, {&onA, &onB, &onC}));
            // The extra parentheses keep the commas inside the braces from splitting the macro's
            // arguments.
            EXPECT_EQ(list, (std::vector<Annotation>{a, b, c}));
        }
    }
}

} // namespace
