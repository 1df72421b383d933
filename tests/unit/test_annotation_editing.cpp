// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/AnnotationColors.h"
#include "editor/AnnotationEditing.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace karvo;

namespace {

// Checks how AnnotationEditing turns presses, drags and releases into annotations, a selection and
// text edits, without a real view. Gestures follow the view's order: press(), then drags if there
// are any, then release(). Text goes through a fake box: a test sets its content in place of
// typing, then commits with a press outside the box or with commitTextInput(). Coordinates are in
// points with y running up, so a text box hangs towards smaller y.
const QColor red = systemColor::red;
// Covers x from 0 to 200 and y from 0 to 150. Tests that check limits rely on these edges.
const QRectF selection(0, 0, 200, 150);

// Stands in for the view's text widget: remembers how it was opened and what was typed.
class FakeTextBox final : public AnnotationTextBox {
public:
    void open(const QPointF& at, const QColor& c, const QString& t, bool all) override {
        isOpen = true;
        topLeft = at;
        color = c;
        content = t;
        selectedAll = all;
        // Lets a test tell a box that was opened again from one that simply stayed open.
        ++opens;
    }
    QString text() const override { return content; }
    // The content stays after closing, so a test that opens no new box can still look at it.
    void close() override { isOpen = false; }

    bool isOpen = false;
    QPointF topLeft;
    QColor color;
    QString content;
    bool selectedAll = false;
    int opens = 0;
};

class AnnotationEditingTest : public ::testing::Test {
protected:
    AnnotationEditingTest() { editing.setTextBox(&box); }

    // A press, drags and a release, as the view forwards them.
    AnnotationPress stroke(AnnotationTool tool, const QPointF& from,
                           const std::vector<QPointF>& through) {
        // With no points in `through` this is a plain click, which the tests use to select an
        // annotation. The result is that of the press, not of the drags.
        const AnnotationPress result = editing.press(from, 1, tool, selection);
        for (const QPointF& p : through)
            editing.drag(p, selection);
        editing.release();
        return result;
    }

    // Opens the box with one press and commits it with a second, so on return the annotation list
    // already reflects the text.
    void type(AnnotationTool tool, const QPointF& at, const QString& text) {
        editing.press(at, 1, tool, selection);
        box.content = text;
        editing.pressWhileTyping(at + QPointF(0, 50)); // above the box: outside
    }

    const Annotation& at(std::size_t i) const { return editing.annotations().at(i); }

    // Declared before `editing`, and so destroyed after it: the box outlives the object that was
    // given its address.
    FakeTextBox box;
    AnnotationEditing editing;
};

void expectPoint(const QPointF& actual, const QPointF& expected) {
    // Allows only a rounding error of a few units in the last place, which moved points may pick
    // up from adding doubles.
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
}

// For each drawing tool, a press and release at one point must leave nothing behind, while a drag
// of 50 points leaves exactly one unselected annotation of that tool's type.
TEST_F(AnnotationEditingTest, DrawingToolsCreateByDragNotByClick) {
    for (AnnotationTool tool :
         {AnnotationTool::arrow, AnnotationTool::line, AnnotationTool::rectangle}) {
        SCOPED_TRACE(static_cast<int>(tool));
        // A new object for each tool: an annotation left from the previous round would lie under
        // the press and be dragged instead.
        AnnotationEditing fresh;
        fresh.press({10, 10}, 1, tool, selection);
        ASSERT_TRUE(fresh.currentAnnotation().has_value());
        EXPECT_TRUE(fresh.annotations().empty()); // not in the list before the release
        fresh.release();
        EXPECT_TRUE(fresh.annotations().empty());
        EXPECT_FALSE(fresh.currentAnnotation().has_value());

        fresh.press({10, 10}, 1, tool, selection);
        fresh.drag({60, 10}, selection);
        fresh.release();
        ASSERT_EQ(fresh.annotations().size(), 1u);
        const Annotation& a = fresh.annotations().front();
        // Comparing both sides as booleans checks all three types for each tool: the matching one
        // must be there and the other two must not.
        EXPECT_EQ(a.as<ArrowAnnotation>() != nullptr, tool == AnnotationTool::arrow);
        EXPECT_EQ(a.as<LineAnnotation>() != nullptr, tool == AnnotationTool::line);
        EXPECT_EQ(a.as<RectangleAnnotation>() != nullptr, tool == AnnotationTool::rectangle);
        expectPoint(a.startPoint(), {10, 10});
        expectPoint(a.endPoint(), {60, 10});
        EXPECT_EQ(a.color(), red);
        EXPECT_FALSE(a.isSelected());
        EXPECT_FALSE(fresh.selectedAnnotationIndex().has_value());
    }
}

// Limits apply to each axis alone: {260, 120} keeps its y and becomes {200, 120}, while {-30, -40}
// is limited on both axes and becomes {0, 0}.
TEST_F(AnnotationEditingTest, TipsAndHandlesStayInTheSelectionButMovesDoNot) {
    editing.press({150, 100}, 1, AnnotationTool::arrow, selection);
    editing.drag({260, 120}, selection);
    expectPoint(editing.currentAnnotation()->endPoint(), {200, 120}); // stops on the right side
    editing.drag({-30, -40}, selection);
    expectPoint(editing.currentAnnotation()->endPoint(), {0, 0});
    // A drag back inside follows the pointer exactly, so the limited steps before it leave no
    // offset.
    editing.drag({120, 90}, selection);
    editing.release();
    ASSERT_EQ(editing.annotations().size(), 1u);
    expectPoint(at(0).endPoint(), {120, 90});

    // The end handle is limited too; a whole move is not.
    stroke(AnnotationTool::none, {120, 90}, {{180, 400}});
    // The pointer's x of 180 is kept and only its y of 400 is cut to 150. The start does not move.
    expectPoint(at(0).endPoint(), {180, 150});
    expectPoint(at(0).startPoint(), {150, 100});
    // (165, 125) is the middle of the arrow, about 29 points from either end, so the press takes
    // the whole. Moving by 200 puts both ends beyond the right side at x 200.
    stroke(AnnotationTool::none, {165, 125}, {{365, 125}});
    expectPoint(at(0).startPoint(), {350, 100});
    expectPoint(at(0).endPoint(), {380, 150});
}

TEST_F(AnnotationEditingTest, PressOnAnAnnotationSelectsTheTopmostWhateverTheTool) {
    // The press at (100, 55) is 5 points from this line at y 50 and 5 from the rectangle's side at
    // y 60. Both are within reach, so only their order in the list decides.
    editing.appendAnnotation(LineAnnotation({20, 50}, {180, 50}, red));
    editing.appendAnnotation(RectangleAnnotation({60, 40}, {140, 60}, red));

    // With the rectangle tool active, the press drags the existing annotation.
    EXPECT_EQ(editing.press({100, 55}, 1, AnnotationTool::rectangle, selection),
              AnnotationPress::draggingAnnotation);
    EXPECT_FALSE(editing.currentAnnotation().has_value());
    EXPECT_EQ(editing.selectedAnnotationIndex(), 1u); // later in the list, on top
    EXPECT_TRUE(editing.isDraggingAnnotation());
    editing.release();
    EXPECT_EQ(editing.selectedAnnotationIndex(), 1u); // stays selected
    EXPECT_FALSE(editing.isDraggingAnnotation());

    // Only the line is under (30, 50).
    editing.press({30, 50}, 1, AnnotationTool::rectangle, selection);
    EXPECT_EQ(editing.selectedAnnotationIndex(), 0u);
    editing.release();

    // The inside of the rectangle is empty: the cursor tool clears the selection there...
    EXPECT_EQ(editing.press({100, 100}, 1, AnnotationTool::none, selection),
              AnnotationPress::toolAction);
    // The rectangle and the line are both at least 40 points away from this press, so it counts as
    // one on nothing.
    EXPECT_FALSE(editing.selectedAnnotationIndex().has_value());
    EXPECT_FALSE(editing.isDraggingAnnotation());
    editing.release();

    // ...and a press outside the selection on nothing changes nothing.
    editing.press({30, 50}, 1, AnnotationTool::none, selection);
    editing.release();
    EXPECT_EQ(editing.press({300, 300}, 1, AnnotationTool::arrow, selection),
              AnnotationPress::ignored);
    // The line selected again just before is still selected, and the arrow tool has not started
    // anything.
    EXPECT_EQ(editing.selectedAnnotationIndex(), 0u);
    EXPECT_FALSE(editing.currentAnnotation().has_value());
}

// The line runs from x 0 to 100. A press at 88 is 12 points from the end and takes the handle; at
// 87 it is 13 points away and moves the whole line. The row at x 12 checks the same distance from
// the start.
TEST_F(AnnotationEditingTest, PressNearAnEndDragsTheEndOtherwiseMovesTheWhole) {
    // Larger than the line on every side, so that no drag in the table is limited and the expected
    // points show the movement alone.
    const QRectF wide(-50, -50, 300, 100);
    struct Row {
        const char* what;
        QPointF press;
        // Empty means that the whole annotation is moved.
        std::optional<AnnotationHandle> handle;
        std::vector<QPointF> drags;
        QPointF start, end;
    };
    // A move counts from the press: 87 to 97 and 0 to 5 shift both ends by (10, 5), and the step
    // through {90, 2} adds nothing. A handle goes to the pointer itself: pressed at 88 and dragged
    // to {90, 20}, the end lands on {90, 20}, without keeping the 12 points between press and end.
    const std::vector<Row> rows = {
        {"87 moves", {87, 0}, std::nullopt, {{90, 2}, {97, 5}}, {10, 5}, {110, 5}},
        {"88 drags the end", {88, 0}, AnnotationHandle::end, {{90, 20}}, {0, 0}, {90, 20}},
        {"12 drags the start", {12, 0}, AnnotationHandle::start, {{-5, 3}}, {-5, 3}, {100, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AnnotationEditing e; // no prior selection
        e.appendAnnotation(LineAnnotation({0, 0}, {100, 0}, red));
        EXPECT_EQ(e.press(r.press, 1, AnnotationTool::none, wide),
                  AnnotationPress::draggingAnnotation);
        EXPECT_EQ(e.selectedAnnotationIndex(), 0u);
        EXPECT_EQ(e.draggingHandle(), r.handle);
        for (const QPointF& p : r.drags)
            EXPECT_TRUE(e.drag(p, wide));
        e.release();
        expectPoint(e.annotations()[0].startPoint(), r.start);
        expectPoint(e.annotations()[0].endPoint(), r.end);
        // The release must drop the handle and the drag's start point, or the next gesture would
        // begin with old state.
        EXPECT_FALSE(e.draggingHandle().has_value());
        EXPECT_FALSE(e.annotationDragStartPoint().has_value());
    }
}

TEST_F(AnnotationEditingTest, TypedTextIsTrimmedAndHangsFromThePressPoint) {
    EXPECT_EQ(editing.press({30, 80}, 1, AnnotationTool::text, selection),
              AnnotationPress::toolAction);
    ASSERT_TRUE(box.isOpen);
    expectPoint(box.topLeft, {30, 80});
    EXPECT_EQ(box.color, red);
    EXPECT_TRUE(box.content.isEmpty());
    EXPECT_FALSE(box.selectedAll);
    EXPECT_TRUE(editing.isTextInputOpen());
    // QRectF calls the corner with the smaller y its top. With y up, topLeft() is therefore the
    // lower left corner, 100 points below the press.
    expectPoint(AnnotationEditing::textBoxFrame({30, 80}).topLeft(), {30, -20});

    box.content = QStringLiteral("  word \n");
    // A press inside the box does nothing here; outside it only commits.
    EXPECT_TRUE(editing.pressWhileTyping({100, 60}));
    EXPECT_TRUE(box.isOpen);
    // Returning true tells the view that the press is used up, so the click that commits does not
    // also act as a tool press.
    EXPECT_TRUE(editing.pressWhileTyping({100, 120}));
    EXPECT_FALSE(box.isOpen);
    EXPECT_FALSE(editing.isTextInputOpen());
    // Still one opening: the press outside did not start a second text at its own place.
    EXPECT_EQ(box.opens, 1);

    ASSERT_EQ(editing.annotations().size(), 1u);
    const TextAnnotation* text = at(0).as<TextAnnotation>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, QStringLiteral("word"));
    expectPoint(text->startPoint, {30, 80});
    // For typed text both points are the press point; neither holds the extent of the words.
    expectPoint(text->endPoint, {30, 80});
    EXPECT_EQ(text->fontSize, 16.0);
    EXPECT_EQ(text->color, red);

    // The next press acts normally again; inner line breaks survive; blank text creates nothing.
    EXPECT_FALSE(editing.pressWhileTyping({100, 120}));
    // The leading tab and the trailing spaces go, while the line break between the words stays.
    type(AnnotationTool::text, {30, 140}, QStringLiteral("\tone\ntwo  "));
    ASSERT_EQ(editing.annotations().size(), 2u);
    EXPECT_EQ(at(1).as<TextAnnotation>()->text, QStringLiteral("one\ntwo"));
    type(AnnotationTool::text, {150, 140}, QStringLiteral(" \n\t "));
    EXPECT_EQ(editing.annotations().size(), 2u);
}

TEST_F(AnnotationEditingTest, DoubleClickEditsTextAndEmptyTextRemovesIt) {
    editing.appendAnnotation(LineAnnotation({10, 10}, {190, 10}, red));
    // Green differs from the red tool colour, so the checks below can tell whose colour the box
    // gets. The label also sits between two other annotations, which shows whether an edit or a
    // removal disturbs its neighbours.
    TextAnnotation label({40, 100}, systemColor::green, QStringLiteral("old"));
    editing.appendAnnotation(label);
    editing.appendAnnotation(RectangleAnnotation({150, 20}, {190, 60}, red));
    // Taken from the text's own block, so the press hits it whatever size the font gives the word.
    // The local label also serves later to compare the id.
    const QPointF onText = label.block().center();

    // The first click of a double click selects and drags, the second opens the box.
    editing.press(onText, 1, AnnotationTool::none, selection);
    editing.release();
    EXPECT_EQ(editing.selectedAnnotationIndex(), 1u);
    EXPECT_EQ(editing.press(onText, 2, AnnotationTool::none, selection),
              AnnotationPress::editingText);
    editing.release();
    ASSERT_TRUE(box.isOpen);
    EXPECT_EQ(box.content, QStringLiteral("old"));
    EXPECT_TRUE(box.selectedAll);
    EXPECT_EQ(box.color, systemColor::green); // its own colour, not the tool colour
    expectPoint(box.topLeft, {40, 100});
    EXPECT_EQ(editing.editingTextAnnotationIndex(), 1u);
    // The first click had selected the text; opening the box takes that selection away.
    EXPECT_FALSE(editing.selectedAnnotationIndex().has_value());

    box.content = QStringLiteral(" new \n");
    // The box hangs down from y 100, so a press at y 140 is above it and commits.
    editing.pressWhileTyping({100, 140});
    ASSERT_EQ(editing.annotations().size(), 3u);
    const TextAnnotation* edited = at(1).as<TextAnnotation>();
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->text, QStringLiteral("new"));
    EXPECT_EQ(edited->color, systemColor::green);
    // The same id shows that the text was changed in place, not removed and added again.
    EXPECT_EQ(edited->id, label.id);
    expectPoint(edited->startPoint, {40, 100});
    EXPECT_FALSE(editing.editingTextAnnotationIndex().has_value());

    // Emptied: removed, the gap closed.
    editing.press(onText, 2, AnnotationTool::none, selection);
    editing.release();
    box.content = QStringLiteral("   ");
    editing.pressWhileTyping({100, 140});
    ASSERT_EQ(editing.annotations().size(), 2u);
    EXPECT_NE(at(0).as<LineAnnotation>(), nullptr);
    // The rectangle has moved from index 2 to 1.
    EXPECT_NE(at(1).as<RectangleAnnotation>(), nullptr);
    EXPECT_FALSE(box.isOpen);

    // A double click on anything else is a single press.
    EXPECT_EQ(editing.press({100, 10}, 2, AnnotationTool::none, selection),
              AnnotationPress::draggingAnnotation);
    EXPECT_EQ(editing.selectedAnnotationIndex(), 0u);
}

// The index given to editTextAnnotation() counts before the open box is committed, while
// editingTextAnnotationIndex() reports the place after it. The two differ when the commit removes
// an earlier text.
TEST_F(AnnotationEditingTest, EditingAnotherTextAfterEmptyingOneBeforeItEditsTheRightOne) {
    editing.appendAnnotation(TextAnnotation({20, 100}, red, QStringLiteral("first")));
    editing.appendAnnotation(TextAnnotation({20, 50}, red, QStringLiteral("second")));
    ASSERT_TRUE(editing.editTextAnnotation(0));
    box.content.clear();
    // Committing removes "first"; the box must open on "second", now at index 0.
    ASSERT_TRUE(editing.editTextAnnotation(1));
    ASSERT_EQ(editing.annotations().size(), 1u);
    EXPECT_EQ(editing.editingTextAnnotationIndex(), 0u);
    EXPECT_EQ(box.content, QStringLiteral("second"));
    box.content = QStringLiteral("changed");
    editing.commitTextInput();
    // The change must reach "second" at its new index. Writing to the old index 1 would miss it,
    // as the list now has one entry.
    EXPECT_EQ(at(0).as<TextAnnotation>()->text, QStringLiteral("changed"));

    // Both refusals are covered: index 5 is past the end of the list, and index 1 below holds a
    // line, which has no text to edit.
    EXPECT_FALSE(editing.editTextAnnotation(5));
    editing.appendAnnotation(LineAnnotation({0, 0}, {10, 0}, red));
    EXPECT_FALSE(editing.editTextAnnotation(1));
    EXPECT_FALSE(box.isOpen);
}

TEST_F(AnnotationEditingTest, ColourChangesApplyOnlyToNewAnnotations) {
    stroke(AnnotationTool::line, {10, 10}, {{60, 10}});
    stroke(AnnotationTool::none, {30, 10}, {}); // select it
    ASSERT_EQ(editing.selectedAnnotationIndex(), 0u);
    editing.setSelectedAnnotationColor(systemColor::blue);
    EXPECT_EQ(at(0).color(), red);

    // Drawn at y 100, far from the line at y 10, so that the press starts a new arrow and does not
    // grab the line.
    stroke(AnnotationTool::arrow, {10, 100}, {{60, 100}});
    EXPECT_EQ(at(1).color(), systemColor::blue);

    // The open box keeps the colour it was opened with; the committed text takes the new one.
    editing.press({100, 60}, 1, AnnotationTool::text, selection);
    EXPECT_EQ(box.color, systemColor::blue);
    editing.setSelectedAnnotationColor(systemColor::purple);
    // The colour change reaches the editing object without opening the box again, which would have
    // replaced what is being typed.
    EXPECT_EQ(box.opens, 1);
    box.content = QStringLiteral("hi");
    editing.commitTextInput();
    EXPECT_EQ(at(2).color(), systemColor::purple);
    EXPECT_EQ(at(0).color(), red);
    EXPECT_EQ(at(1).color(), systemColor::blue);
}

TEST_F(AnnotationEditingTest, DeleteRemovesTheSelectedOneAndKeepsTheOthersInOrder) {
    const std::vector<Annotation> three = {LineAnnotation({10, 10}, {60, 10}, red),
                                           LineAnnotation({10, 50}, {60, 50}, red),
                                           LineAnnotation({10, 90}, {60, 90}, red)};
    for (const Annotation& a : three)
        editing.appendAnnotation(a);
    EXPECT_FALSE(editing.deleteSelected()); // no selection: nothing
    EXPECT_EQ(editing.annotations().size(), 3u);

    // Takes the middle one, so that an annotation on each side is left to show the order.
    stroke(AnnotationTool::none, {30, 50}, {});
    EXPECT_TRUE(editing.deleteSelected());
    EXPECT_FALSE(editing.selectedAnnotationIndex().has_value());
    ASSERT_EQ(editing.annotations().size(), 2u);
    // Annotations in the list keep the ids of the ones they were appended from, so comparing ids
    // shows which of the three are left.
    EXPECT_EQ(at(0).id(), three[0].id());
    EXPECT_EQ(at(1).id(), three[2].id());
}

TEST_F(AnnotationEditingTest, EachStepMarksOnlyWhatItChanged) {
    editing.appendAnnotation(LineAnnotation({10, 10}, {50, 10}, red));
    editing.appendAnnotation(LineAnnotation({150, 140}, {190, 140}, red));
    // Taking the rectangle also empties it. Without this, the area marked by appending would be
    // counted in the first check.
    editing.takeDirtyRect();

    editing.press({30, 10}, 1, AnnotationTool::none, selection);
    const QRectF selected = editing.takeDirtyRect();
    // The line from x 10 to 50 at y 10 with 4.5 points added on each side gives x 5.5 to 54.5 and
    // y 5.5 to 14.5.
    EXPECT_TRUE(selected.contains(QRectF(5.5, 5.5, 49, 9))); // with the decoration
    editing.drag({40, 10}, selection);
    const QRectF moved = editing.takeDirtyRect();
    EXPECT_TRUE(moved.contains(QPointF(6, 10)));  // where it was
    EXPECT_TRUE(moved.contains(QPointF(64, 10))); // where it is
    // Old and new place together span x 10 to 60. The limit of 70 leaves 10 points on each side
    // for the decoration, far less than a repaint of the full width of 200.
    EXPECT_LT(moved.width(), 70);
    EXPECT_FALSE(moved.contains(QPointF(150, 140))); // the other one is not repainted
    editing.release();
    // Letting go changes nothing that is drawn, so nothing may be marked.
    EXPECT_TRUE(editing.takeDirtyRect().isEmpty());

    // Drawing a new one marks its path, including what the last step covered.
    editing.press({100, 100}, 1, AnnotationTool::rectangle, selection);
    editing.takeDirtyRect();
    editing.drag({120, 120}, selection);
    // The rectangle shrinks from (120, 120) to (110, 110) without the dirty area being taken in
    // between. The old corner must still be in it, or its pixels would stay on screen.
    editing.drag({110, 110}, selection);
    EXPECT_TRUE(editing.takeDirtyRect().contains(QPointF(120, 120)));
}

TEST_F(AnnotationEditingTest, PaintsTheLayerClippedWithoutTheTextBeingEdited) {
    // The view: 200 x 150 points, y up through one flipped transform.
    QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        // Starting each pass from a transparent image means that any alpha above 0 was painted in
        // that pass.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Sends y to 150 - y, so a point at y 20 lands on row 130. alphaAt() reads with the same
        // flip.
        painter.setTransform(QTransform(1, 0, 0, -1, 0, 150));
        // Only the left half, x 0 to 100, may be painted. The line from x 20 to 180 is cut in the
        // middle.
        editing.paint(painter, QRectF(0, 0, 100, 150));
    };
    const auto alphaAt = [&](double x, double y) {
        return qAlpha(image.pixel(static_cast<int>(x), static_cast<int>(150 - y)));
    };

    editing.appendAnnotation(LineAnnotation({20, 20}, {180, 20}, red)); // crosses the clip
    editing.appendAnnotation(TextAnnotation({20, 120}, red, QStringLiteral("HHHH")));
    const QRectF textBlock = at(1).as<TextAnnotation>()->block();
    // One painted pixel anywhere in the block is enough, because the exact shapes depend on the
    // font.
    const auto textPainted = [&] {
        // Pixel centres, counted in whole pixels.
        for (int row = 0; row + 0.5 < textBlock.height(); ++row)
            for (int column = 0; column + 0.5 < textBlock.width(); ++column)
                if (alphaAt(textBlock.x() + 0.5 + column, textBlock.y() + 0.5 + row) > 0)
                    return true;
        return false;
    };
    paint();
    EXPECT_EQ(alphaAt(50, 20), 255);
    EXPECT_EQ(alphaAt(150, 20), 0); // outside the selection
    EXPECT_TRUE(textPainted());

    ASSERT_TRUE(editing.editTextAnnotation(1));
    paint();
    EXPECT_FALSE(textPainted());
    // Opening put "HHHH" into the box and nothing changed it, so the commit keeps the annotation
    // and it is painted again.
    editing.commitTextInput(); // the fake box kept the text
    paint();
    EXPECT_TRUE(textPainted());

    // The selected one is decorated, the one being drawn is not.
    stroke(AnnotationTool::none, {50, 20}, {});
    paint();
    // The point (18, 22) is 2 to the left of and 2 above the line's start at (20, 20). The red
    // line itself does not give blue, so this pixel can only come from the decoration.
    EXPECT_EQ(image.pixelColor(18, 150 - 22), QColor(systemColor::blue));
    editing.press({60, 80}, 1, AnnotationTool::line, selection);
    editing.drag({90, 80}, selection);
    // There is no release before this, so the new line is still only the current annotation and
    // has to be painted from there.
    paint();
    EXPECT_EQ(alphaAt(75, 80), 255);
    // The same offset as above, 2 left and 2 up, now from the start of the new line at (60, 80).
    EXPECT_NE(image.pixelColor(58, 150 - 82), QColor(systemColor::blue));
    EXPECT_NE(image.pixelColor(18, 150 - 22), QColor(systemColor::blue)); // selection cleared
}

} // namespace
