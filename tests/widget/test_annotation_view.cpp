// SPDX-License-Identifier: GPL-3.0-or-later
// Annotations on the selection editor, driven by real Qt mouse and key events on an offscreen
// view at scale 2: drawing by drag, clamping to the selection, picking the topmost, moving
// versus reshaping, the text box, colours, Delete, the export on copy, and repaints that leave
// what a full repaint draws.
#include "core/CrossCursor.h"
#include "editor/AnnotationColors.h"
#include "editor/SelectionOverlayView.h"
#include "support/ManualScheduler.h"
#include "support/SelectionTestSupport.h"
#include "toolbar/SelectionToolbarView.h"
#include "toolbar/ToolbarButton.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;
using karvo::test::ManualScheduler;
using karvo::test::RecordingCursor;

namespace {

// Qt reads the scale when the application starts, which is after static initialization.
const bool kScreenAtScaleTwo = qputenv("QT_SCALE_FACTOR", "2");

// Window size in points. At scale 2 the screenshot and the grabs are 800 x 600 device pixels, so a
// point coordinate is doubled before a pixel is read.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// A flat colour unlike the annotation colours, so a pixel still equal to it shows that nothing was
// drawn there.
const QRgb kScreenGrey = qRgb(90, 90, 90);
// Given with y growing upward, as the editor's geometry is here. It spans x 100 to 300 and y 100
// to 200, so QRectF's topLeft() is the lower left corner on screen and bottomRight() the upper
// right one.
const QRectF kSelection(100, 100, 200, 100);

// Each test starts from a shown, focused editor whose selection is finished and equals kSelection.
// Tests give points with y upward, the helpers turn them into widget positions, and results are
// read back through the editing state, the callback log or pixels.
class AnnotationViewTest : public ::testing::Test {
protected:
    // The order matters: the screenshot and callbacks are in place before the window is shown, and
    // the selection is dragged out last, with real events. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override {
        ASSERT_TRUE(kScreenAtScaleTwo);
        view = std::make_unique<SelectionOverlayView>(nullptr, cursor, scheduler);
        view->resize(kWidth, kHeight);
        QImage image(kWidth * 2, kHeight * 2, QImage::Format_RGB32);
        image.fill(kScreenGrey);
        image.setDevicePixelRatio(2);
        view->setScreenshot(image);
        // Each callback leaves one word in the log, so a test can check both which action ran and
        // that no other did.
        auto& cb = view->callbacks;
        cb.onCancel = [this] { log << QStringLiteral("cancel"); };
        cb.onCopyImage = [this](const QRectF&) { log << QStringLiteral("copyImage"); };
        cb.onCopyAnnotatedImage = [this](const QImage& rendered) {
            log << QStringLiteral("copyAnnotated");
            exported = rendered;
        };
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Some tests check hasFocus(), which needs an active window as well as a focused widget.
        view->activateWindow();
        view->setFocus();

        // With no selection yet this drag makes one. Later drags that start inside it draw, pick
        // or move annotations instead.
        press(kSelection.topLeft());
        dragTo(kSelection.bottomRight());
        release(kSelection.bottomRight());
        ASSERT_TRUE(view->interaction().isFinalized());
        // Advances the manual clock by a whole fade, since no real time passes for the scheduler.
        // Otherwise a test would start with the fade part way through.
        ticks(Fade::steps);
    }

    // Flips y, since widget positions grow downward: (150, 180) becomes (150, 300 - 180) = (150,
    // 120). The result is in points, not device pixels, and the same function serves for checking
    // widget regions and geometry.
    static QPoint at(QPointF p) { return QPoint(qRound(p.x()), kHeight - qRound(p.y())); }
    void press(QPointF p) { QTest::mousePress(view.get(), Qt::LeftButton, {}, at(p)); }
    void dragTo(QPointF p) { QTest::mouseMove(view.get(), at(p)); }
    void release(QPointF p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(p)); }
    // The move before the release is needed: it is what carries the gesture to its end point. With
    // equal points this is a click that includes a motion of zero length.
    void drag(QPointF from, QPointF to) {
        press(from);
        dragTo(to);
        release(to);
    }
    void doubleClick(QPointF p) { QTest::mouseDClick(view.get(), Qt::LeftButton, {}, at(p)); }
    // Sends a bare key press straight to the view, whatever has the focus and without any text.
    // Keys meant for the text box go through QTest::keyClick on the box instead.
    void key(int k, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(view.get(), &event);
    }
    // Moves the scheduler by n fade intervals at once; the scheduler's time changes only through
    // such calls.
    void ticks(int n) { scheduler.advance(n * Fade::intervalMs); }

    // A reference to the live list, in drawing order with the topmost last. Copy it to compare
    // with a later state, as the undo test does.
    const std::vector<Annotation>& annotations() const {
        return view->annotationEditing().annotations();
    }
    // Empty when nothing is selected. An empty optional differs from any index, so comparing with
    // 0u also checks that a selection exists.
    std::optional<std::size_t> selected() const {
        return view->annotationEditing().selectedAnnotationIndex();
    }
    // Draws with the tool of `toolKey` from `from` to `to`.
    void draw(int toolKey, QPointF from, QPointF to) {
        // The tool is chosen anew for each drawing. The start must keep clear of existing
        // annotations, because a press on one selects it instead of drawing.
        key(toolKey);
        drag(from, to);
    }

    // The view is built on the scheduler and the cursor, so they are declared before it: members
    // are destroyed in reverse order, and the view goes first.
    ManualScheduler scheduler;
    RecordingCursor cursor;
    std::unique_ptr<SelectionOverlayView> view;
    QStringList log;
    // The image of the latest annotated copy; null until one has been made.
    QImage exported;
};

TEST_F(AnnotationViewTest, DrawingToolsCreateByDragNotByClick) {
    struct Case {
        int key;
        int kind; // index into Annotation::Kind
    };
    for (const Case& c : {Case{Qt::Key_A, 0}, Case{Qt::Key_L, 1}, Case{Qt::Key_R, 2}}) {
        SCOPED_TRACE(c.key);
        const std::size_t before = annotations().size();
        key(c.key);
        // Press, move and release at one point: even with a motion event in between, a gesture
        // without length must add nothing.
        drag({150, 150}, {150, 150});
        EXPECT_EQ(annotations().size(), before) << "a click creates nothing";

        // Puts each stroke 20 points above the previous one: y is 110, then 130, then 150. Closer
        // together, the press could pick the earlier annotation and no new one would be made.
        const double y = 110 + 20 * static_cast<double>(before);
        drag({110, y}, {160, y + 5});
        ASSERT_EQ(annotations().size(), before + 1);
        const Annotation& made = annotations().back();
        EXPECT_EQ(static_cast<int>(made.kind().index()), c.kind);
        EXPECT_EQ(made.startPoint(), QPointF(110, y));
        EXPECT_EQ(made.endPoint(), QPointF(160, y + 5));
        EXPECT_EQ(made.color(), systemColor::red);
        EXPECT_FALSE(selected()) << "a new annotation is not selected";
        // The annotation in progress must be gone after the release, or it would exist both there
        // and in the list.
        EXPECT_FALSE(view->annotationEditing().currentAnnotation());
    }
}

TEST_F(AnnotationViewTest, TipStopsOnTheSelectionWhileThePointerGoesOn) {
    key(Qt::Key_A);
    press({250, 150});
    // The pointer is beyond the selection on both axes, and each coordinate is limited by itself:
    // (390, 290) gives (300, 200).
    dragTo({390, 290});
    ASSERT_TRUE(view->annotationEditing().currentAnnotation());
    EXPECT_EQ(view->annotationEditing().currentAnnotation()->endPoint(), QPointF(300, 200));
    // The tip follows the pointer's position, not its accumulated travel, so coming back from
    // outside leaves no offset: (20, 20) gives the opposite corner (100, 100).
    dragTo({20, 20});
    release({20, 20});
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0].startPoint(), QPointF(250, 150));
    EXPECT_EQ(annotations()[0].endPoint(), QPointF(100, 100));
}

TEST_F(AnnotationViewTest, PressOnOverlappingAnnotationsSelectsTheTopmostWhateverTheTool) {
    // The two lines cross at (200, 150). The second starts 30 points below the first, far enough
    // to draw a new line instead of picking the old one.
    draw(Qt::Key_L, {120, 150}, {280, 150});
    draw(Qt::Key_L, {200, 120}, {200, 180});
    // With the rectangle tool still active, a press on a line picks the line.
    key(Qt::Key_R);
    press({200, 150});
    release({200, 150});
    EXPECT_EQ(selected(), 1u);
    EXPECT_EQ(annotations().size(), 2u) << "no rectangle was started";

    // Here just the first line is under the pointer, as the vertical one is 70 points away. This
    // shows that the earlier pick came from the stacking order and not from a fixed preference for
    // the last index.
    press({130, 150});
    release({130, 150});
    EXPECT_EQ(selected(), 0u);
}

TEST_F(AnnotationViewTest, PressNearAnEndReshapesElsewhereMovesTheWhole) {
    // A 100-point line: 87 points from its start is 13 from its end, out of the handle's reach.
    struct Case {
        double pressX;
        QPointF expectedStart, expectedEnd;
    };
    // The two presses are one point apart, on either side of the handle's reach for this line: 210
    // - 197 = 13 moves the whole, 210 - 198 = 12 takes the end. In the second case the end lands
    // on the pointer itself, at x 198, and does not keep the 12 points of distance.
    const Case cases[] = {
        {197, {110, 160}, {210, 160}}, // moved by the pointer's travel (0, 10)
        {198, {110, 150}, {198, 160}}, // the end point follows the pointer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressX);
        draw(Qt::Key_L, {110, 150}, {210, 150});
        // Leaves the line tool and checks that nothing is selected, so that the press below has to
        // select and start the drag in one gesture.
        key(Qt::Key_V);
        ASSERT_FALSE(selected());
        press({c.pressX, 150});
        EXPECT_EQ(selected(), annotations().size() - 1) << "no prior selection is needed";
        dragTo({c.pressX, 160});
        release({c.pressX, 160});
        EXPECT_EQ(annotations().back().startPoint(), c.expectedStart);
        EXPECT_EQ(annotations().back().endPoint(), c.expectedEnd);
        EXPECT_EQ(selected(), annotations().size() - 1) << "stays selected after the drag";
        // Clears the list for the next case. A line left here would lie under the next drawing's
        // start, or close to it, and could be picked instead.
        key(Qt::Key_Delete);
    }
}

TEST_F(AnnotationViewTest, TypedTextIsTrimmedEditedAndRemovedWhenEmptied) {
    draw(Qt::Key_L, {110, 110}, {150, 110});
    key(Qt::Key_T);
    press({150, 180});
    release({150, 180});
    // The box exists just while text is being entered: the accessor gives null after the commit,
    // so the pointer is fetched again after each opening.
    QPlainTextEdit* box = view->textInputView();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // The box hangs from the press point: 200 x 100 points below and right of it.
    EXPECT_EQ(box->geometry(), QRect(at({150, 180}), QSize(200, 100)));
    QTest::keyClicks(box, QStringLiteral("  word "));
    QTest::keyClick(box, Qt::Key_Return);
    // A tool letter is text here.
    QTest::keyClick(box, Qt::Key_V);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("  word \nv"));
    // Takes the "v" away again and leaves "  word " with a line break after it, so the trimming
    // has spaces at both ends and an empty last line to remove.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_TRUE(log.isEmpty()) << "keys in the box stay there: " << log.join(u',').toStdString();
    EXPECT_EQ(view->currentTool(), AnnotationTool::text);

    // The first press outside only commits; the text tool does not open another box.
    press({120, 130});
    release({120, 130});
    EXPECT_FALSE(view->textInputView());
    ASSERT_EQ(annotations().size(), 2u);
    const TextAnnotation* text = annotations()[1].as<TextAnnotation>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, QStringLiteral("word"));
    EXPECT_EQ(text->startPoint, QPointF(150, 180));
    // Starts 40 points left of the text, so it draws a line. It gives the text a neighbour on each
    // side in the list, which the checks on index 1 and on closing the gap rely on.
    draw(Qt::Key_L, {110, 190}, {150, 190});
    ASSERT_EQ(annotations().size(), 3u);

    // Edit: a double click opens the box on the text, all of it selected, and the view stops
    // drawing it; typing replaces it.
    key(Qt::Key_V);
    // 10 points right of the text's upper left corner and 8 below it, so inside its first line.
    // The same point works for the later edit because the text keeps its start point.
    doubleClick({160, 172});
    box = view->textInputView();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("word"));
    EXPECT_EQ(view->annotationEditing().editingTextAnnotationIndex(), 1u);
    EXPECT_FALSE(selected());
    QTest::keyClicks(box, QStringLiteral("new "));
    press({120, 130});
    release({120, 130});
    // Editing replaces the text in its place: the count, the index 1 and the start point stay as
    // they were.
    ASSERT_EQ(annotations().size(), 3u);
    EXPECT_EQ(annotations()[1].as<TextAnnotation>()->text, QStringLiteral("new"));
    EXPECT_EQ(annotations()[1].startPoint(), QPointF(150, 180));

    // Emptied: the annotation goes and the others close the gap in their order.
    const QUuid first = annotations()[0].id(), last = annotations()[2].id();
    doubleClick({160, 172});
    ASSERT_TRUE(view->textInputView());
    // One Backspace is enough to empty the box, since opening it selected the whole text.
    QTest::keyClick(view->textInputView(), Qt::Key_Backspace);
    press({120, 130});
    release({120, 130});
    ASSERT_EQ(annotations().size(), 2u);
    EXPECT_EQ(annotations()[0].id(), first);
    EXPECT_EQ(annotations()[1].id(), last);
    EXPECT_FALSE(view->textInputView());

    // The keys reach the editor again.
    key(Qt::Key_R);
    EXPECT_EQ(view->currentTool(), AnnotationTool::rectangle);
}

TEST_F(AnnotationViewTest, SelectingAToolCommitsTheOpenBox) {
    key(Qt::Key_T);
    press({150, 180});
    release({150, 180});
    ASSERT_TRUE(view->textInputView());
    QTest::keyClicks(view->textInputView(), QStringLiteral("hi"));
    // The tool is changed through the toolbar because, with the box open, a tool letter typed
    // there would be text. The change itself must commit, with no press outside.
    view->toolbar()->onCursor();
    EXPECT_FALSE(view->textInputView());
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0].as<TextAnnotation>()->text, QStringLiteral("hi"));
}

TEST_F(AnnotationViewTest, ColourChangesApplyOnlyToNewAnnotations) {
    const QColor blue = systemColor::blue;
    draw(Qt::Key_L, {110, 150}, {200, 150});
    key(Qt::Key_V);
    press({150, 150});
    release({150, 150});
    ASSERT_EQ(selected(), 0u);
    // Chosen while the red line is selected, the case in which a colour could wrongly be applied
    // to an existing annotation.
    view->toolbar()->onColorSelected(blue);
    EXPECT_EQ(annotations()[0].color(), systemColor::red) << "the selected one keeps its colour";

    draw(Qt::Key_A, {110, 120}, {200, 120});
    EXPECT_EQ(annotations().back().color(), blue);

    // A box opened in blue keeps showing blue; the text gets the colour chosen by the commit.
    key(Qt::Key_T);
    press({150, 190});
    release({150, 190});
    QPlainTextEdit* box = view->textInputView();
    ASSERT_TRUE(box);
    QTest::keyClicks(box, QStringLiteral("x"));
    // Changes the colour between opening and committing, so the two moments can be told apart: the
    // box stays blue, and the new annotation takes green.
    view->toolbar()->onColorSelected(systemColor::green);
    EXPECT_EQ(box->palette().color(QPalette::Text), blue);
    press({120, 130});
    release({120, 130});
    EXPECT_EQ(annotations().back().color(), systemColor::green);
    EXPECT_EQ(annotations()[0].color(), systemColor::red);
    EXPECT_EQ(annotations()[1].color(), blue);
}

TEST_F(AnnotationViewTest, DeleteRemovesTheSelectedOneAndKeepsTheOthersInOrder) {
    // The lines are 25 points apart, so each press meets one line and each drawing starts on free
    // ground.
    for (double y : {115.0, 140.0, 165.0, 190.0})
        draw(Qt::Key_L, {110, y}, {200, y});
    std::vector<QUuid> ids;
    for (const Annotation& a : annotations())
        ids.push_back(a.id());

    key(Qt::Key_Delete);
    EXPECT_EQ(annotations().size(), 4u) << "nothing selected, nothing removed";

    key(Qt::Key_V);
    press({150, 140});
    release({150, 140});
    // Removes index 1 and then, with Backspace, index 0. What remains is the third and fourth
    // line, compared by id because their indexes have changed.
    key(Qt::Key_Delete);
    press({150, 115});
    release({150, 115});
    key(Qt::Key_Backspace);
    ASSERT_EQ(annotations().size(), 2u);
    EXPECT_EQ(annotations()[0].id(), ids[2]);
    EXPECT_EQ(annotations()[1].id(), ids[3]);
    EXPECT_FALSE(selected());
}

TEST_F(AnnotationViewTest, CopyBurnsTheAnnotationsIntoTheSelection) {
    // Return has two outcomes: with no annotations the callback gets a rectangle, and with at
    // least one it gets a finished image.
    key(Qt::Key_Return);
    EXPECT_EQ(log, QStringList{QStringLiteral("copyImage")}) << "no annotation: the rectangle";
    log.clear();

    draw(Qt::Key_R, {120, 120}, {280, 180});
    key(Qt::Key_Return);
    ASSERT_EQ(log, QStringList{QStringLiteral("copyAnnotated")});
    // The 200 x 100 points of the selection at two pixels per point.
    ASSERT_EQ(exported.size(), QSize(400, 200));
    const QImage image = exported.convertToFormat(QImage::Format_RGB32);
    // Image pixels are measured from the selection's upper left corner, with y downward. The left
    // side at x 120 is column (120 - 100) * 2 = 40, and the upper side at y 180 is row (200 - 180)
    // * 2 = 40. In the same way the right side is column 360 and the lower one row 160.
    const QRgb red = systemColor::red.rgb();
    // The rectangle's sides, 20 points in from the selection's edges; its middle is the screen.
    for (QPoint side : {QPoint(40, 100), QPoint(360, 100), QPoint(200, 40), QPoint(200, 160)})
        EXPECT_LE(test::maxChannelDifference(image.pixel(side), red), 2)
            << side.x() << "," << side.y();
    // The centre, a corner outside the rectangle and a second point inside it: the shape is an
    // outline and must not be filled.
    for (QPoint clear : {QPoint(200, 100), QPoint(5, 5), QPoint(100, 100)})
        EXPECT_EQ(image.pixel(clear), kScreenGrey) << clear.x() << "," << clear.y();

    // The editor shows it too.
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pixel (240, 300) of the whole window is the point (120, 150), the middle of the rectangle's
    // left side.
    EXPECT_LE(test::maxChannelDifference(shown.pixel(240, 300), red), 2);
}

// What the partial repaints of drawing, moving and deleting leave in the window is what a
// full repaint draws.
TEST_F(AnnotationViewTest, PartialRepaintsLeaveWhatAFullRepaintDraws) {
    // Reads what earlier paint events left in the window, without causing a new one. If the
    // backing store is not a QImage the result is a null image, and the size check in expectMatch
    // fails.
    const auto windowPixels = [this] {
        QPaintDevice* device = view->backingStore()->paintDevice();
        return device->devType() == QInternal::Image
                   ? static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32)
                   : QImage();
    };
    // The full picture comes from grab(), which renders the view into a pixmap of its own and
    // leaves the window's pixels alone. The ASSERT inside ends this lambda, not the test.
    const auto expectMatch = [&](const char* what) {
        QApplication::processEvents();
        const QImage full = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Starts at -1 so that the loop runs at least once and the first comparison does not wait.
        // After a mismatch it compares again every 10 ms for up to 2 seconds, giving late paint
        // events time to arrive.
        int differing = -1;
        QElapsedTimer waited;
        waited.start();
        while (differing != 0 && waited.elapsed() < 2000) {
            if (differing > 0)
                QTest::qWait(10);
            const QImage onScreen = windowPixels();
            ASSERT_EQ(onScreen.size(), full.size()) << what;
            differing = 0;
            for (int y = 0; y < full.height(); ++y)
                for (int x = 0; x < full.width(); ++x)
                    differing +=
                        test::maxChannelDifference(onScreen.pixel(x, y), full.pixel(x, y)) > 1;
        }
        EXPECT_EQ(differing, 0) << what;
    };
    key(Qt::Key_A);
    press({120, 120});
    // The tip swings to a new direction each time, so every step has to erase the old arrow as
    // well as draw the new one.
    for (QPointF p : {QPointF(200, 180), QPointF(260, 130), QPointF(150, 190)}) {
        dragTo(p);
        expectMatch("drawing");
    }
    release({150, 190});
    expectMatch("drawn");
    key(Qt::Key_V);
    // The midpoint of the arrow from (120, 120) to (150, 190), about 38 points from both ends, so
    // the drag moves the arrow instead of reshaping it.
    press({135, 155});
    expectMatch("selected");
    dragTo({235, 125});
    expectMatch("moved");
    release({235, 125});
    key(Qt::Key_Delete);
    expectMatch("deleted");
    // The steps come back in reverse order: first the deletion, then the move. The redo then
    // applies the move again but not the deletion.
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    expectMatch("deletion undone");
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    expectMatch("move undone");
    QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
    expectMatch("move redone");
}

TEST_F(AnnotationViewTest, CtrlZTakesBackTheLastGestureAndCtrlShiftZOrCtrlYRedoesIt) {
    draw(Qt::Key_R, {110, 110}, {150, 140});
    draw(Qt::Key_R, {170, 120}, {220, 180});
    ASSERT_EQ(annotations().size(), 2u);
    // A copy, not a reference, since the live list changes with the steps below. Comparing against
    // it checks the annotations' contents as well as their number.
    const std::vector<Annotation> both = annotations();
    const auto ctrl = [this](Qt::Key k, Qt::KeyboardModifiers more = {}) {
        QTest::keyClick(view.get(), k, Qt::ControlModifier | more);
    };

    ctrl(Qt::Key_Z);
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0], both[0]);
    ctrl(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(annotations(), both);
    ctrl(Qt::Key_Z);
    ctrl(Qt::Key_Y);
    EXPECT_EQ(annotations(), both);

    // Moving the second is one step, however many motions it took.
    key(Qt::Key_V);
    // The middle of the second rectangle's lower side: x is (170 + 220) / 2 = 195 and y is 120.
    press({195, 120});
    // Ten motions of 2 points each. If each motion were recorded, a single undo would put the
    // rectangle back by just 2 points.
    for (int dy = 2; dy <= 20; dy += 2)
        dragTo({195, 120.0 + dy});
    release({195, 140});
    ASSERT_NE(annotations(), both);
    ctrl(Qt::Key_Z);
    EXPECT_EQ(annotations(), both);
    EXPECT_EQ(selected(), 1u) << "the selection stays on the moved one";

    // A resize of the selection changes no annotation and keeps the history.
    press({303, 150});
    ASSERT_TRUE(view->interaction().activeHandle());
    dragTo({343, 150});
    release({343, 150});
    ASSERT_EQ(view->interaction().rect(), QRectF(100, 100, 240, 100));
    EXPECT_EQ(annotations(), both);
    // The two undo steps left are the two drawings; a resize recorded in the history would take
    // one of them. Redoing twice brings back the drawings and stops short of the earlier move.
    ctrl(Qt::Key_Z);
    ctrl(Qt::Key_Z);
    EXPECT_TRUE(annotations().empty());
    ctrl(Qt::Key_Y);
    ctrl(Qt::Key_Y);
    EXPECT_EQ(annotations(), both);
    EXPECT_TRUE(log.isEmpty()) << "no copy, no cancel";
}

TEST_F(AnnotationViewTest, CtrlZInTheOpenBoxUndoesTypingOnly) {
    draw(Qt::Key_R, {110, 110}, {150, 140});
    key(Qt::Key_T);
    press({200, 180});
    release({200, 180});
    QPlainTextEdit* box = view->textInputView();
    ASSERT_TRUE(box);
    QTest::keyClicks(box, QStringLiteral("typo"));
    // QPlainTextEdit joins letters typed in a row into one undo step, so one Ctrl+Z empties the
    // box. The box handles the key itself, and the editor's own history is not touched.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->textInputView(), box) << "the box stays open";
    EXPECT_TRUE(box->toPlainText().isEmpty()) << box->toPlainText().toStdString();
    EXPECT_EQ(annotations().size(), 1u) << "the rectangle stays";

    // The committed text is one step, not one per letter.
    QTest::keyClicks(box, QStringLiteral("note"));
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_EQ(annotations().size(), 2u);
    // Sent to the view this time, since the box is closed, so it acts on the annotations. The text
    // goes as a whole and the rectangle drawn earlier stays.
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_TRUE(annotations()[0].as<RectangleAnnotation>());
}

// Paint events of the view, with the regions they covered.
class PaintRecorder final : public QObject {
public:
    QRegion painted;

protected:
    // Adds up the regions, because one change may arrive as several paint events. Returning false
    // passes the event on, so the view still paints. The regions are in widget points and can be
    // tested with at().
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_F(AnnotationViewTest, UndoRepaintsOnlyWhereTheAnnotationWasAndIs) {
    draw(Qt::Key_L, {120, 120}, {160, 120});
    draw(Qt::Key_R, {240, 150}, {290, 190});
    key(Qt::Key_V);
    // Leaves the line at y 140, so undo and redo each have two places to repaint: the one it
    // leaves and the one it returns to.
    drag({140, 120}, {140, 140}); // the line, 20 up
    press({200, 110});            // nothing there: the line is no longer selected
    release({200, 110});
    // Paints still pending from the gestures above must be done before the recorder is installed,
    // or they would count as part of the undo.
    QApplication::processEvents();

    PaintRecorder recorder;
    view->installEventFilter(&recorder);
    // The order is fixed: the redo needs the undo before it. The region is reset for each, so
    // neither step can pass on the other's paints.
    for (const char* what : {"undo", "redo"}) {
        SCOPED_TRACE(what);
        recorder.painted = QRegion();
        QTest::keyClick(view.get(), std::string(what) == "undo" ? Qt::Key_Z : Qt::Key_Y,
                        Qt::ControlModifier);
        QApplication::processEvents();
        for (QPointF p :
             {QPointF(120, 120), QPointF(160, 120), QPointF(120, 140), QPointF(160, 140)})
            EXPECT_TRUE(recorder.painted.contains(at(p))) << p.x() << "," << p.y();
        EXPECT_FALSE(recorder.painted.contains(at({240, 170}))) << "the rectangle";
        EXPECT_FALSE(recorder.painted.contains(at({200, 170})));
        // The line is 40 points wide, so this leaves less than 20 points in total for margins
        // around it.
        EXPECT_LT(recorder.painted.boundingRect().width(), 60);
    }
}

// The visual lines of the box as it shows them, each paragraph wrapped by its layout.
QStringList boxLines(QPlainTextEdit* box) {
    QStringList lines;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        box->document()->documentLayout()->blockBoundingRect(block); // lays the block out
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            lines << block.text().mid(layout->lineAt(i).textStart(),
                                      layout->lineAt(i).textLength());
    }
    return lines;
}

TEST_F(AnnotationViewTest, EscapeInTheBoxCommitsAndASecondOneCancels) {
    key(Qt::Key_T);
    press({150, 180});
    release({150, 180});
    QPlainTextEdit* box = view->textInputView();
    ASSERT_TRUE(box);
    QTest::keyClicks(box, QStringLiteral("note"));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(view->textInputView());
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0].as<TextAnnotation>()->text, QStringLiteral("note"));
    EXPECT_TRUE(log.isEmpty()) << "the first Escape only ends the typing";
    // The focus must return from the closed box to the view, or the next Escape typed by a user
    // would not reach it.
    EXPECT_TRUE(view->hasFocus());

    // Editing: Escape keeps the change, as a press outside does.
    key(Qt::Key_V);
    doubleClick({160, 172});
    ASSERT_TRUE(view->textInputView());
    // Replaces the old text, because the box opened with all of it selected.
    QTest::keyClicks(view->textInputView(), QStringLiteral("changed"));
    QTest::keyClick(view->textInputView(), Qt::Key_Escape);
    EXPECT_FALSE(view->textInputView());
    EXPECT_EQ(annotations()[0].as<TextAnnotation>()->text, QStringLiteral("changed"));

    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(log, QStringList{QStringLiteral("cancel")});
}

TEST_F(AnnotationViewTest, EscapeClosesAnOpenPaletteBeforeItCancels) {
    toolbar::SelectionToolbarView* bar = view->toolbar()->hostingView();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar->button(toolbar::Item::color), Qt::LeftButton);
    ASSERT_TRUE(bar->isPaletteOpen());
    // Sent to the view, not to the palette: the view itself has to close the palette first. Only
    // the second press finds nothing open and cancels.
    key(Qt::Key_Escape);
    EXPECT_FALSE(bar->isPaletteOpen());
    EXPECT_TRUE(log.isEmpty()) << log.join(u',').toStdString();
    key(Qt::Key_Escape);
    EXPECT_EQ(log, QStringList{QStringLiteral("cancel")});
}

TEST_F(AnnotationViewTest, TheCaretHasTheAnnotationColourAndThePointerIsAnIBeam) {
    // No blinking: the caret shows whatever the clock.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    // The flash time is a setting of the whole application, so it is restored even when an ASSERT
    // leaves the test early.
    const auto restore = qScopeGuard([&] { QApplication::setCursorFlashTime(flashTime); });

    view->toolbar()->onColorSelected(systemColor::blue);
    key(Qt::Key_T);
    press({150, 180});
    release({150, 180});
    QPlainTextEdit* box = view->textInputView();
    ASSERT_TRUE(box);
    QTest::keyClicks(box, QStringLiteral("ab"));
    ASSERT_TRUE(box->hasFocus());

    // The caret after "ab", in device pixels of the view at scale 2.
    const QRect caret = box->cursorRect();
    // cursorRect() is relative to the box's viewport, so it is mapped into the view and then
    // doubled to find the pixel in the grab.
    const QPoint mid = box->viewport()->mapTo(view.get(), QPoint(caret.left(), caret.center().y()));
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_LE(test::maxChannelDifference(shown.pixel(mid * 2), systemColor::blue.rgb()), 2)
        << std::hex << shown.pixel(mid * 2);

    // Over the box the text pointer applies. The next move goes to a point left of the box but
    // still inside the selection.
    QTest::mouseMove(box->viewport(), QPoint(40, 30));
    EXPECT_EQ(cursor.last(), Qt::IBeamCursor);
    QTest::mouseMove(view.get(), at({120, 130}));
    EXPECT_EQ(cursor.last(), crossCursor().shape()) << "the text tool inside the selection";
}

// What was typed in the box is what the copy holds: the committed text keeps the box's line
// breaks and is drawn whole, line under line, inside the selection.
TEST_F(AnnotationViewTest, CommittedTextWrapsAsInTheBoxAndTheCopyHoldsAllOfIt) {
    const QString typed =
        QStringLiteral("The quick brown fox jumps over the lazy dog by the river bank");
    key(Qt::Key_T);
    // 1 point from the selection's left edge and 5 below its upper edge, which leaves 95 points of
    // height for the wrapped lines.
    const QPointF topLeft(101, 195);
    press(topLeft);
    release(topLeft);
    QPlainTextEdit* box = view->textInputView();
    ASSERT_TRUE(box);
    QTest::keyClicks(box, typed);
    const QStringList shownLines = boxLines(box);
    // At least three lines are needed to test wrapping. The limit depends on the font, so it is
    // checked here and not left to show up as missing ink later.
    ASSERT_GE(shownLines.size(), 3);
    ASSERT_LE(shownLines.size(), 4); // the selection is 100 points high
    double shownHeight = 0;
    // Measured before Escape, because the box and its layout belong to the open edit. The sum
    // covers all paragraphs and is divided by the number of visual lines to get an average line
    // height.
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        shownHeight += box->document()->documentLayout()->blockBoundingRect(b).height();
    const double lineHeight = shownHeight / static_cast<double>(shownLines.size());
    QTest::keyClick(box, Qt::Key_Escape);

    ASSERT_EQ(annotations().size(), 1u);
    const TextAnnotation& text = *annotations()[0].as<TextAnnotation>();
    EXPECT_EQ(text.lines(), shownLines);
    EXPECT_LE(text.block().width(), TextAnnotation::wrapWidth);
    EXPECT_GE(text.block().left(), kSelection.left());
    EXPECT_NEAR(text.block().height(), shownHeight, 0.5);

    key(Qt::Key_Return);
    ASSERT_EQ(log, QStringList{QStringLiteral("copyAnnotated")});
    const QImage image = exported.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(400, 200));
    // Ink in every line's band, none below the last; rows and columns in device pixels.
    const auto redRows = [&](double fromPoints, double toPoints) {
        int red = 0;
        const double top = kSelection.bottom() - topLeft.y();
        for (int y = qRound((top + fromPoints) * 2); y < qRound((top + toPoints) * 2); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += y < image.height() &&
                       test::maxChannelDifference(image.pixel(x, y), systemColor::red.rgb()) < 40;
        return red;
    };
    for (int i = 0; i < shownLines.size(); ++i)
        EXPECT_GT(redRows(i * lineHeight, (i + 1) * lineHeight), 20) << "line " << i;
    // Starts 2 points below the last line to leave room for rounding. The end at 200 lies past the
    // image, so the band runs to its last row.
    EXPECT_EQ(redRows(shownLines.size() * lineHeight + 2, 200), 0);
}

} // namespace
