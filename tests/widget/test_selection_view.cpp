// SPDX-License-Identifier: GPL-3.0-or-later
// The selection editor driven by real Qt mouse and key events on an offscreen view: making,
// discarding, finalizing and resizing the selection, the keys, the toolbar placeholder, cursors and
// the fades on a manual clock.
#include "editor/SelectionOverlayView.h"
#include "support/ManualScheduler.h"
#include "support/SelectionTestSupport.h"

#include "core/CrossCursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;
using karvo::test::ManualScheduler;
using karvo::test::RecordingCursor;

namespace {

// The view measures 800 by 600 points. The expected rectangles below depend on it, since off-view
// drags are clamped to these bounds and at() flips y by subtracting from the height.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Records the keys nobody below it took.
class KeySink final : public QWidget {
public:
    // Filled in arrival order. Qt offers a key press that the view ignores to its parent widget,
    // which is this sink, so a key listed here is one the view did not take.
    QList<int> keys;

protected:
    // The event is left accepted here. A press that ends up in this sink therefore looks accepted
    // to the sender too, and the tests must look at keys to tell who took it.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// Holds a view inside a KeySink window and drives it with synthetic events. Its mouse helpers take
// points with y pointing up, the callbacks write what the view reported into the members at the
// end, and fades move only when ticks() advances the manual scheduler.
class SelectionViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The parent is shown before the view exists, because a child widget becomes visible only
        // once its parent is.
        parent.resize(kWidth, kHeight);
        parent.show();
        createView();
    }

    // Also used in the middle of a test to start over. Those tests reset the old view first and
    // clear the records themselves, since this function clears nothing.
    void createView() {
        view = std::make_unique<SelectionOverlayView>(&parent, cursor, scheduler);
        view->setGeometry(0, 0, kWidth, kHeight);
        // 1600 by 1200 pixels at a device pixel ratio of 2 cover exactly the view's 800 by 600
        // points.
        QImage image(kWidth * 2, kHeight * 2, QImage::Format_RGB32);
        image.fill(qRgb(90, 90, 90));
        image.setDevicePixelRatio(2);
        view->setScreenshot(image);
        auto& cb = view->callbacks;
        cb.onSelectionComplete = [this](const QRectF& r) { completed.push_back(r); };
        cb.onCancel = [this] { log << QStringLiteral("cancel"); };
        // The word logged names the path the view chose, and the stored rectangle lets a test
        // compare what was handed over.
        cb.onCopyImage = [this](const QRectF& r) {
            log << QStringLiteral("copyImage");
            copied = r;
        };
        cb.onSaveImage = [this](const QRectF& r) {
            log << QStringLiteral("saveImage");
            saved = r;
        };
        cb.onCopySelectedText = [this](const TextRegions& words) {
            log << QStringLiteral("copyText");
            copiedWords = words;
        };
        // The annotated variants receive a finished image rather than a rectangle. Their log words
        // differ from the plain ones, so a test can tell a copy with drawings from one without.
        cb.onCopyAnnotatedImage = [this](const QImage&) { log << QStringLiteral("copyAnnotated"); };
        cb.onSaveAnnotatedImage = [this](const QImage&) { log << QStringLiteral("saveAnnotated"); };
        view->show();
        view->setFocus();
    }

    // View points (y up) to the widget's integer pixels.
    static QPoint at(QPointF p) { return QPoint(qRound(p.x()), kHeight - qRound(p.y())); }

    // The point goes through at(): {100, 100} is sent to widget pixel (100, 500), because 600 -
    // 100 = 500.
    void press(QPointF p) { QTest::mousePress(view.get(), Qt::LeftButton, {}, at(p)); }
    void dragTo(QPointF p) { QTest::mouseMove(view.get(), at(p)); }
    void release(QPointF p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(p)); }
    // Sends a single move, straight to the end point, and then the release there. Tests that check
    // a state in the middle of a drag use the three steps separately.
    void dragSelection(QPointF from, QPointF to) {
        press(from);
        dragTo(to);
        release(to);
    }
    // A move with no button down, as the pointer hovering.
    void hover(QPointF p) {
        // The first NoButton says that no button caused the event, the second that none is held,
        // which is what makes this a hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, at(p), view->mapToGlobal(at(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move);
    }
    // sendEvent delivers at once, so the effects can be checked on return. The result is true when
    // either the view or the sink behind it accepted the press.
    bool key(int k, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    }
    // Advances by whole fade intervals, so n is the number of fade steps that come due.
    void ticks(int n) { scheduler.advance(n * Fade::intervalMs); }

    // The selection (100, 100, 200, 100), finalized, with the veil faded in.
    void finalizeStandardSelection() {
        // In widget pixels this selection covers x 100 to 300 and y 400 to 500, the numbers behind
        // the overlay and click positions used later.
        dragSelection({100, 100}, {300, 200});
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(view->interaction().isFinalized());
        // Runs the veil's fade to its end, so that timers counted afterwards belong to what the
        // test itself starts.
        ticks(Fade::steps);
        // Forgets the completion of this first drag, so a test's counts begin with its own
        // actions.
        completed.clear();
    }

    ManualScheduler scheduler;
    RecordingCursor cursor;
    KeySink parent;
    // Declared after the scheduler, the cursor and the parent, and therefore destroyed before
    // them. A deleted widget leaves its parent's child list, so the parent does not delete the
    // view a second time.
    std::unique_ptr<SelectionOverlayView> view;
    std::vector<QRectF> completed;
    QStringList log;
    QRectF copied, saved;
    TextRegions copiedWords;
};

} // namespace

// The drag goes towards smaller x and y, yet the size must come out positive: from (300, 300) to
// (250, 280) the origin is the pointer and the size is 50 by 20.
TEST_F(SelectionViewTest, DragUpAndLeftGivesTheRectangleFromThePointer) {
    press({300, 300});
    dragTo({250, 280});
    EXPECT_EQ(view->interaction().rect(), QRectF(250, 280, 50, 20));
    EXPECT_FALSE(view->interaction().isFinalized());
    dragTo({200, 250});
    release({200, 250});

    EXPECT_EQ(view->interaction().rect(), QRectF(200, 250, 100, 50));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], QRectF(200, 250, 100, 50));
}

TEST_F(SelectionViewTest, AFirstDragOntoAnotherMonitorStopsAtTheViewsEdge) {
    press({100, 100});
    dragTo({-300, 700}); // up and left, off the view
    // The pointer's x of -300 is held at 0 and its y of 700 at 600. With the start at (100, 100)
    // that leaves a width of 100 and a height of 500.
    EXPECT_EQ(view->interaction().rect(), QRectF(0, 100, 100, 500));
    release({-300, 700});
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], QRectF(0, 100, 100, 500));
}

TEST_F(SelectionViewTest, SmallAttemptsAreDiscardedAndTheNextPressStartsAgain) {
    press({100, 100});
    release({100, 100});
    EXPECT_FALSE(view->interaction().rect());
    // The rectangle is gone but the dimming stays on: a discarded attempt does not bring back the
    // state before the first press.
    EXPECT_TRUE(view->shouldShowDimming());

    // One short side is enough to discard the attempt, however long the other is.
    dragSelection({100, 100}, {110, 300}); // 10 x 200
    EXPECT_FALSE(view->interaction().rect());
    EXPECT_FALSE(view->interaction().isFinalized());
    EXPECT_TRUE(completed.empty());

    // One point more on both sides is accepted, which puts the limit between 10 and 11. The y runs
    // downwards from 400 to 389, so 389 becomes the origin.
    dragSelection({400, 400}, {411, 389}); // 11 x 11
    EXPECT_TRUE(view->interaction().isFinalized());
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], QRectF(400, 389, 11, 11));
    EXPECT_NE(view->toolbar(), nullptr);
}

TEST_F(SelectionViewTest, FinalizingFiresOnceAfterTheToolbarIsShown) {
    bool toolbarShownFirst = false;
    // Replaces the fixture's callback in order to look at the toolbar from inside the call.
    // Checking after the drag could not show which of the two came first.
    view->callbacks.onSelectionComplete = [&](const QRectF& r) {
        completed.push_back(r);
        toolbarShownFirst = view->toolbar() != nullptr;
    };
    dragSelection({300, 200}, {500, 300});
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(toolbarShownFirst);
    // The toolbar has its content's size and hangs 8 points below the selection, centred.
    const QSize size = view->toolbar()->sizeHint();
    EXPECT_EQ(size, QSize(377, 40));
    // The selection's centre is x 400 and its lower side y 200. Integer division gives 377 / 2 =
    // 188, so the left edge is 212; the top is 600 - 192 = 408.
    EXPECT_EQ(view->toolbar()->geometry(),
              QRect(400 - size.width() / 2, kHeight - (200 - 8), size.width(), size.height()));
    EXPECT_FALSE(view->selectionPainter().toolbar()->isAtTop);
}

TEST_F(SelectionViewTest, OtherModesCompleteWithoutAToolbar) {
    for (CaptureMode mode : {CaptureMode::copyImage, CaptureMode::copyText}) {
        // A window of its own, without parent or screenshot. The events carry widget coordinates,
        // so it does not matter where the window opens.
        SelectionOverlayView other(nullptr, cursor, scheduler);
        other.resize(kWidth, kHeight);
        // Set before the drag, because the mode decides at completion whether a toolbar is made.
        other.captureMode = mode;
        other.show();
        int fired = 0;
        other.callbacks.onSelectionComplete = [&](const QRectF&) { ++fired; };
        QTest::mousePress(&other, Qt::LeftButton, {}, at({100, 100}));
        QTest::mouseMove(&other, at({300, 200}));
        QTest::mouseRelease(&other, Qt::LeftButton, {}, at({300, 200}));
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(other.toolbar(), nullptr);
    }
}

TEST_F(SelectionViewTest, PressesOutsideAFinalizedSelectionChangeNothing) {
    finalizeStandardSelection();
    // Kept to compare addresses at the end: the same pointer shows that the toolbar was not taken
    // down and built again.
    auto* toolbar = view->toolbar();
    dragSelection({500, 500}, {700, 550});
    dragSelection({92, 150}, {50, 150}); // 8 left of the side: outside the edge band
    EXPECT_EQ(view->interaction().rect(), QRectF(100, 100, 200, 100));
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(view->toolbar(), toolbar);
}

TEST_F(SelectionViewTest, ResizeRemovesToolbarAndWordsThenCompletesAgain) {
    finalizeStandardSelection();
    // Word rectangles are fractions of the selection, from 0 to 1, not view points.
    view->showTextRegions({{QStringLiteral("word"), QRectF(0.1, 0.1, 0.2, 0.2)}});
    ASSERT_NE(view->textRegionOverlay(), nullptr);
    EXPECT_TRUE((view->textRegionOverlay() != nullptr));

    // The right side is at 300, so the press lies 3 points outside the selection and still grabs
    // it. Toolbar and words go at the press, before any movement.
    press({303, 150}); // right edge band
    EXPECT_EQ(view->interaction().activeHandle(), ResizeHandle::right);
    EXPECT_EQ(view->toolbar(), nullptr);
    EXPECT_EQ(view->textRegionOverlay(), nullptr);
    EXPECT_FALSE((view->textRegionOverlay() != nullptr));

    dragTo({353, 170});
    // The pointer moved 50 to the right and 20 up, but the right handle changes the width alone:
    // 200 + 50 = 250, with the height still 100.
    EXPECT_EQ(view->interaction().rect(), QRectF(100, 100, 250, 100));
    EXPECT_TRUE(completed.empty());
    release({353, 170});

    EXPECT_FALSE(view->interaction().activeHandle());
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], QRectF(100, 100, 250, 100));
    EXPECT_NE(view->toolbar(), nullptr);
    EXPECT_EQ(view->textRegionOverlay(), nullptr); // the words come again with recognition
}

TEST_F(SelectionViewTest, ResizeStopsAtTheViewsEdgeAndCarriesASidePastTheOther) {
    finalizeStandardSelection();
    press({95, 95}); // bottomLeft corner square
    // Off the view, as onto another monitor: the side stops at the edge.
    dragTo({-40, 20});
    // The corner moves by the pointer's travel and does not jump to the pointer. From (95, 95) to
    // (-40, 20) is -135 and -75, so the left side would be at -35 and stops at 0, while the bottom
    // reaches 25. The opposite corner (300, 200) stays, giving 300 by 175.
    EXPECT_EQ(view->interaction().rect(), QRectF(0, 25, 300, 175));
    // Dragged past the right side: shown mirrored while dragging, stored plainly at the end.
    dragTo({395, 95});
    // Travel is counted from the press, not from the last move: 395 - 95 = 300 puts the left side
    // at 400. The right side is still 300, so the width is -100.
    EXPECT_EQ(view->interaction().rect(), QRectF(400, 100, -100, 100));
    release({395, 95});
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], QRectF(300, 100, 100, 100));

    // The next resize grabs the side that is now on the right.
    press({403, 150});
    // After the flip was stored plainly, the side at 400 counts as the right one. Had the negative
    // width been kept, this press would not find the handle its position suggests.
    EXPECT_EQ(view->interaction().activeHandle(), ResizeHandle::right);
    dragTo({423, 150});
    release({423, 150});
    EXPECT_EQ(view->interaction().rect(), QRectF(300, 100, 120, 100));
}

TEST_F(SelectionViewTest, ResizeNeverGoesBelowTwentyPoints) {
    finalizeStandardSelection();
    press({200, 203}); // top band
    // The top would follow by -98 to 102, a height of 2. The limit holds it at 120, and the bottom
    // side, which is not being dragged, stays at 100.
    dragTo({200, 105});
    release({200, 105});
    EXPECT_EQ(view->interaction().rect(), QRectF(100, 100, 200, 20));
    EXPECT_EQ(completed.back(), QRectF(100, 100, 200, 20));
}

namespace {

// A row with no callback can mean two things, which passedOn separates: false when the view takes
// the key and does nothing visible, true when it lets the key go on to the window.
struct KeyCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool finalized;
    QString fired; // callback expected, empty for none
    bool passedOn; // reaches the window behind the view
};

} // namespace

TEST_F(SelectionViewTest, KeyTable) {
    const QString none;
    // Before finalizing, Space and Ctrl+S are still taken without effect, whereas the undo keys
    // and the tool letters are passed on. The modifier rows fix exact matches, with two
    // allowances: the keypad flag on Delete and Shift on a tool letter.
    const KeyCase cases[] = {
        {"Escape before any selection", Qt::Key_Escape, {}, false, QStringLiteral("cancel"), false},
        {"Escape", Qt::Key_Escape, {}, true, QStringLiteral("cancel"), false},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, true, QStringLiteral("copyImage"), false},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, true, QStringLiteral("saveImage"), false},
        // The editor's keys take exactly their modifiers; the others are not its to take.
        {"Ctrl+Alt+S does nothing", Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, true, none,
         true},
        {"Ctrl+Alt+C does nothing", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, true, none,
         true},
        {"Ctrl+Meta+C does nothing", Qt::Key_C, Qt::ControlModifier | Qt::MetaModifier, true, none,
         true},
        {"Shift+Space does nothing", Qt::Key_Space, Qt::ShiftModifier, true, none, true},
        {"Ctrl+Return does nothing", Qt::Key_Return, Qt::ControlModifier, true, none, true},
        {"Alt+Return does nothing", Qt::Key_Return, Qt::AltModifier, true, none, true},
        {"Ctrl+Delete does nothing", Qt::Key_Delete, Qt::ControlModifier, true, none, true},
        {"Delete on the keypad", Qt::Key_Delete, Qt::KeypadModifier, true, none, false},
        {"Ctrl+Alt+Z does nothing", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, true, none,
         true},
        {"Ctrl+Shift+A is no tool", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true, none,
         true},
        {"Ctrl+R is no tool", Qt::Key_R, Qt::ControlModifier, true, none, true},
        {"Alt+R is no tool", Qt::Key_R, Qt::AltModifier, true, none, true},
        {"Meta+L is no tool", Qt::Key_L, Qt::MetaModifier, true, none, true},
        {"Shift+R, the capital, is a tool", Qt::Key_R, Qt::ShiftModifier, true, none, false},

        {"Ctrl+Shift+S does nothing", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, true,
         none, true},
        {"Ctrl+Shift+C does nothing", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true,
         none, true},
        {"Space", Qt::Key_Space, {}, true, QStringLiteral("copyImage"), false},
        {"Return", Qt::Key_Return, {}, true, QStringLiteral("copyImage"), false},
        {"Space before any selection", Qt::Key_Space, {}, false, none, false},
        {"Ctrl+S before any selection", Qt::Key_S, Qt::ControlModifier, false, none, false},
        {"Delete with nothing selected", Qt::Key_Delete, {}, true, none, false},
        {"Backspace with nothing selected", Qt::Key_Backspace, {}, true, none, false},
        {"plain s", Qt::Key_S, {}, true, none, true},
        {"a letter that is no tool", Qt::Key_X, {}, true, none, true},
        {"a tool letter before finalizing", Qt::Key_R, {}, false, none, true},
        {"a tool letter", Qt::Key_R, {}, true, none, false},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, true, none, false},
        {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true, none, false},
        {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, true, none, false},
        {"Ctrl+Shift+Y does nothing", Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, true,
         none, true},
        {"Ctrl+Z before finalizing", Qt::Key_Z, Qt::ControlModifier, false, none, true},
        {"Ctrl+Shift+Z before finalizing", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
         false, none, true},
        {"Ctrl+Y before finalizing", Qt::Key_Y, Qt::ControlModifier, false, none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row gets a new view, so a tool picked in one row cannot change the next. The old
        // view goes first, so two views never share the parent.
        view.reset();
        completed.clear();
        log.clear();
        parent.keys.clear();
        createView();
        if (c.finalized)
            finalizeStandardSelection();
        // The return value is not used, since it would be true for a key the sink took as well.
        key(c.key, c.modifiers);
        // The whole log is compared, so a second callback or a wrong one fails the row just as a
        // missing one does.
        EXPECT_EQ(log, c.fired.isEmpty() ? QStringList() : QStringList{c.fired});
        EXPECT_EQ(parent.keys.contains(c.key), c.passedOn);
    }
}

namespace {

// A press as the X server delivers it: with the physical key's code (evdev + 8).
bool nativeKey(QWidget* to, int key, Qt::KeyboardModifiers mods, quint32 evdev) {
    // The scan code identifies the physical key and stays the same when the layout gives another
    // letter. The two zeros leave the native virtual key and the native modifiers unset.
    QKeyEvent event(QEvent::KeyPress, key, mods, evdev + 8, 0, 0);
    QApplication::sendEvent(to, &event);
    return event.isAccepted();
}

constexpr quint32 evdevA = 30, evdevC = 46, evdevZ = 44;

} // namespace

// The global shortcuts of the three capture names: their presses during a capture do nothing,
// neither in the editor nor in its text box; the same keys with other modifiers and other keys
// with the same modifiers are the editor's as ever.
TEST_F(SelectionViewTest, RecordedShortcutsDoNothingDuringTheCapture) {
    // Wraps a list in the callable that the view asks for its reserved keys. The list is captured
    // by value, so the callable does not depend on the table row it came from.
    const auto recorded = [](const std::vector<ReservedKey>& keys) {
        return [keys] { return keys; };
    };
    struct Case {
        const char* what;
        std::vector<ReservedKey> shortcuts;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 evdev;
        QString fired;
        AnnotationTool tool;
    };
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // A reserved key is a physical key code together with its modifiers; the rows below vary one
    // of the two to show that both have to match.
    const ReservedKey captureImage{int(evdevA), ctrlShift}, captureText{int(evdevC), ctrlAlt};
    const QString none;
    const Case cases[] = {
        {"Capture Image on Ctrl+Shift+A picks no arrow",
         {captureImage},
         Qt::Key_A,
         ctrlShift,
         evdevA,
         none,
         AnnotationTool::none},
        {"Capture Text on Ctrl+Alt+C does not copy",
         {captureImage, captureText},
         Qt::Key_C,
         ctrlAlt,
         evdevC,
         none,
         AnnotationTool::none},
        {"Ctrl+C copies beside a shortcut on Ctrl+Alt+C",
         {captureText},
         Qt::Key_C,
         ctrl,
         evdevC,
         QStringLiteral("copyImage"),
         AnnotationTool::none},
        {"a shortcut on Ctrl+C takes the copy",
         {{int(evdevC), ctrl}},
         Qt::Key_C,
         ctrl,
         evdevC,
         none,
         AnnotationTool::none},
        // The shortcut is a physical key: on another layout the same key gives another letter.
        {"the key of A giving Q",
         {captureImage},
         Qt::Key_Q,
         ctrlShift,
         evdevA,
         none,
         AnnotationTool::none},
        {"Shift+A is the arrow beside Ctrl+Shift+A",
         {captureImage},
         Qt::Key_A,
         Qt::ShiftModifier,
         evdevA,
         none,
         AnnotationTool::arrow},
        {"none recorded",
         {},
         Qt::Key_C,
         ctrl,
         evdevC,
         QStringLiteral("copyImage"),
         AnnotationTool::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.reset();
        log.clear();
        parent.keys.clear();
        createView();
        // Set on each new view, as the callable belongs to the view and went away with the
        // previous one.
        view->reservedKeys = recorded(c.shortcuts);
        finalizeStandardSelection();
        // Acceptance alone would not prove that the view swallowed the press, because the sink
        // accepts too. The check on parent.keys at the end of the loop completes it.
        EXPECT_TRUE(nativeKey(view.get(), c.key, c.modifiers, c.evdev));
        EXPECT_EQ(log, c.fired.isEmpty() ? QStringList() : QStringList{c.fired});
        EXPECT_EQ(view->currentTool(), c.tool);
        EXPECT_TRUE(parent.keys.isEmpty()) << "a shortcut's press went on to the window";
    }

    // In the text box: a shortcut on Ctrl+Shift+Z redoes no typing there.
    view.reset();
    log.clear();
    createView();
    // Reserves Z with Ctrl+Shift and not with Ctrl alone, so the undo below still reaches the box.
    view->reservedKeys = recorded({{int(evdevZ), ctrlShift}});
    finalizeStandardSelection();
    // T picks the text tool, and a click inside the selection with that tool opens the box.
    key(Qt::Key_T);
    press({150, 180});
    release({150, 180});
    QPlainTextEdit* box = view->textInputView();
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, QStringLiteral("ab"));
    nativeKey(box, Qt::Key_Z, ctrl, evdevZ);
    // Must hold before going on: the undone typing is what a redo would bring back. Without it,
    // the empty text checked after Ctrl+Shift+Z would prove nothing.
    ASSERT_EQ(box->toPlainText(), QString()) << "Ctrl+Z is the box's undo";
    EXPECT_TRUE(nativeKey(box, Qt::Key_Z, ctrlShift, evdevZ));
    EXPECT_EQ(box->toPlainText(), QString());
    EXPECT_EQ(view->textInputView(), box);
    EXPECT_TRUE(log.isEmpty()) << log.join(u',').toStdString();
}

TEST_F(SelectionViewTest, CopyAndSaveCarryTheSelectionRectangle) {
    finalizeStandardSelection();
    key(Qt::Key_C, Qt::ControlModifier);
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(copied, QRectF(100, 100, 200, 100));
    EXPECT_EQ(saved, QRectF(100, 100, 200, 100));
}

TEST_F(SelectionViewTest, SelectedWordsWinTheCopyButNotTheSave) {
    finalizeStandardSelection();
    // On the 200 by 100 overlay the word spans x 20 to 80. Its y fractions count up from the
    // bottom, 50 to 70, which is 30 to 50 from the top, so the clicks at (50, 40) hit it.
    const TextRegions words{{QStringLiteral("hello"), QRectF(0.1, 0.5, 0.3, 0.2)}};
    view->showTextRegions(words);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(log, QStringList{QStringLiteral("copyImage")}); // nothing picked yet

    // Only the primary button picks: a right or middle click on the word leaves the copy
    // with the image.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        log.clear();
        QTest::mouseClick(view->textRegionOverlay(), button, {}, QPoint(50, 40));
        key(Qt::Key_Return);
        EXPECT_EQ(log, QStringList{QStringLiteral("copyImage")}) << button;
    }

    // A click on the word picks it.
    QTest::mouseClick(view->textRegionOverlay(), Qt::LeftButton, {}, QPoint(50, 40));
    // Cleared after the click, so the log holds just the two keys: Return now copies the picked
    // word, while Ctrl+S still saves the image.
    log.clear();
    key(Qt::Key_Return);
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(log, (QStringList{QStringLiteral("copyText"), QStringLiteral("saveImage")}));
    EXPECT_EQ(copiedWords, words);
}

TEST_F(SelectionViewTest, ToolLettersSelectAndToolbarButtonsToggle) {
    finalizeStandardSelection();
    SelectionToolbar* bar = view->toolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->activeTool(), ToolbarTool::pointer);

    key(Qt::Key_R);
    key(Qt::Key_R); // keys never toggle
    EXPECT_EQ(view->currentTool(), AnnotationTool::rectangle);
    EXPECT_EQ(bar->activeTool(), ToolbarTool::rectangle);

    key(Qt::Key_A, Qt::ShiftModifier); // either case
    EXPECT_EQ(view->currentTool(), AnnotationTool::arrow);
    EXPECT_EQ(bar->activeTool(), ToolbarTool::arrow);

    // Calls the handler the view installed on the toolbar, as a press of that button would. Unlike
    // the letter keys, it toggles.
    bar->onLine();
    EXPECT_EQ(view->currentTool(), AnnotationTool::line);
    EXPECT_EQ(bar->activeTool(), ToolbarTool::line);
    bar->onLine(); // the active tool's button goes back to the pointer
    EXPECT_EQ(view->currentTool(), AnnotationTool::none);
    EXPECT_EQ(bar->activeTool(), ToolbarTool::pointer);

    bar->onText();
    bar->onCursor();
    EXPECT_EQ(view->currentTool(), AnnotationTool::none);
    key(Qt::Key_T);
    key(Qt::Key_V);
    EXPECT_EQ(view->currentTool(), AnnotationTool::none);
}

TEST_F(SelectionViewTest, ToolbarCommandsReachTheEditor) {
    finalizeStandardSelection();
    SelectionToolbar* bar = view->toolbar();
    bar->onCopy();
    bar->onColorSelected(QColor(52, 199, 89));
    // The cancel callback of the fixture merely logs, so the view is still there when the colour
    // is read afterwards.
    bar->onClose();
    EXPECT_EQ(log, (QStringList{QStringLiteral("copyImage"), QStringLiteral("cancel")}));
    EXPECT_EQ(view->annotationEditing().selectedAnnotationColor(), QColor(52, 199, 89));
}

TEST_F(SelectionViewTest, AfterAResizeANewToolbarStartsFreshButTheToolStays) {
    finalizeStandardSelection();
    key(Qt::Key_L);
    view->toolbar()->onColorSelected(QColor(255, 204, 0));
    dragSelection({303, 150}, {323, 150});
    // Fetched again, because the resize removed the earlier toolbar and any pointer to it is
    // stale.
    SelectionToolbar* bar = view->toolbar();
    ASSERT_NE(bar, nullptr);
    // The toolbar's highlight and the editor's tool are separate states. The new toolbar shows its
    // own defaults, pointer and red, while the editor still has the line tool and the yellow
    // chosen before.
    EXPECT_EQ(bar->activeTool(), ToolbarTool::pointer);
    EXPECT_EQ(bar->selectedColor, QColor(255, 59, 48));
    EXPECT_EQ(view->currentTool(), AnnotationTool::line);
    EXPECT_EQ(view->annotationEditing().selectedAnnotationColor(), QColor(255, 204, 0));
}

TEST_F(SelectionViewTest, TextOverlayCoversTheSelectionBelowTheToolbar) {
    // Words delivered while there is no selection are dropped, not kept for later: finalizing
    // afterwards does not show them.
    view->showTextRegions({{QStringLiteral("early"), QRectF()}});
    EXPECT_EQ(view->textRegionOverlay(), nullptr); // no selection yet
    EXPECT_FALSE((view->textRegionOverlay() != nullptr));

    finalizeStandardSelection();
    const TextRegions words{{QStringLiteral("a"), QRectF(0, 0, 0.5, 0.5)}};
    view->showTextRegions(words);
    TextRegionOverlayView* overlay = view->textRegionOverlay();
    ASSERT_NE(overlay, nullptr);
    // The selection's upper side is y 200, which is widget row 400. The bounds the overlay works
    // with start at its own origin instead.
    EXPECT_EQ(overlay->geometry(), QRect(100, kHeight - 200, 200, 100));
    EXPECT_EQ(overlay->selectionBounds, QRectF(0, 0, 200, 100));
    EXPECT_EQ(overlay->textRegions, words);
    // Stacked above the overlay.
    EXPECT_GT(view->children().indexOf(view->toolbar()), view->children().indexOf(overlay));

    // Tools hand the overlay's mouse events to the editor; the pointer takes them back.
    key(Qt::Key_R);
    EXPECT_TRUE(overlay->passMouseEventsThrough);
    // The rectangle tool is active, so its button switches back to the pointer, and the overlay
    // takes its mouse events again.
    view->toolbar()->onRectangle();
    EXPECT_FALSE(overlay->passMouseEventsThrough);

    // A second delivery replaces the overlay rather than stacking another.
    view->showTextRegions(words);
    int overlays = 0;
    for (QObject* child : view->children())
        overlays += qobject_cast<TextRegionOverlayView*>(child) != nullptr;
    EXPECT_EQ(overlays, 1);
}

TEST_F(SelectionViewTest, ATextBoxOpenedBeforeTheWordsCameKeepsItsClicksAndTyping) {
    // The click further down is sent to the window itself, and focus is checked, so the window has
    // to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    finalizeStandardSelection();
    key(Qt::Key_T);
    press({120, 180});
    release({120, 180});
    QPlainTextEdit* box = view->textInputView();
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, QStringLiteral("ab"));
    // The whole selection is one word, under the box's lower part.
    view->showTextRegions({{QStringLiteral("late"), QRectF(0, 0, 1, 1)}});
    ASSERT_NE(view->textRegionOverlay(), nullptr);

    // Through the window, as the pointer does: the widget on top at the point takes it.
    const QPoint inBoxOverWords(200, kHeight - 120);
    // Both widgets must contain the point; otherwise the click would say nothing about which of
    // them lies on top.
    ASSERT_TRUE(view->textRegionOverlay()->geometry().contains(inBoxOverWords));
    ASSERT_TRUE(box->geometry().contains(inBoxOverWords));
    QTest::mouseClick(parent.windowHandle(), Qt::LeftButton, {}, inBoxOverWords);
    EXPECT_EQ(view->textInputView(), box) << "the box stays open";
    EXPECT_EQ(QApplication::focusWidget(), box) << "the click went elsewhere";
    // Typed into whatever has the focus. V is also the editor's key for the pointer, so a letter
    // that went astray would change the tool checked below.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cv"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("abcv"));
    EXPECT_EQ(view->currentTool(), AnnotationTool::text) << "typing reached the editor's keys";
    EXPECT_TRUE(log.isEmpty()) << log.join(u',').toStdString();
}

TEST_F(SelectionViewTest, WordsThatArriveAfterAToolWasPickedLeaveItsPressesToIt) {
    finalizeStandardSelection();
    key(Qt::Key_R);
    // The whole selection is one word: every press lands on it.
    view->showTextRegions({{QStringLiteral("late"), QRectF(0, 0, 1, 1)}});
    TextRegionOverlayView* overlay = view->textRegionOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->passMouseEventsThrough);
    // Sent directly to the overlay, which lets them through to the editor while a tool is active.
    // The drag then becomes an annotation instead of picking the word.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(overlay, QPoint(120, 80));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(120, 80));
    EXPECT_EQ(view->annotationEditing().annotations().size(), 1u) << "the drag drew nothing";
    key(Qt::Key_Return);
    // An annotation exists and no word is picked, so Return takes the annotated copy. The log
    // would read copyText had the press reached the word.
    EXPECT_EQ(log, QStringList{QStringLiteral("copyAnnotated")}) << "a word was picked";
}

TEST_F(SelectionViewTest, CursorFollowsStateZonesAndTool) {
    const Qt::CursorShape cross = crossCursor().shape();
    hover({200, 150});
    EXPECT_EQ(cursor.last(), cross); // before any selection
    press({100, 100});
    dragTo({300, 200});
    EXPECT_EQ(cursor.last(), cross);
    release({300, 200});

    struct Case {
        const char* what;
        QPointF p;
        Qt::CursorShape expected;
    };
    // The sides are tried 3 to 4 points outside, the corners 5 points out in both directions.
    // Opposite corners share a diagonal cursor.
    const Case zones[] = {
        {"top", {200, 204}, Qt::SizeVerCursor},
        {"bottom", {200, 96}, Qt::SizeVerCursor},
        {"left", {97, 150}, Qt::SizeHorCursor},
        {"right", {303, 150}, Qt::SizeHorCursor},
        {"topLeft", {95, 205}, Qt::SizeFDiagCursor},
        {"bottomRight", {305, 95}, Qt::SizeFDiagCursor},
        {"topRight", {305, 205}, Qt::SizeBDiagCursor},
        {"bottomLeft", {95, 95}, Qt::SizeBDiagCursor},
        {"inside, pointer tool", {200, 150}, Qt::ArrowCursor},
        {"outside, pointer tool", {500, 400}, Qt::ArrowCursor},
    };
    for (const auto& c : zones) {
        hover(c.p);
        EXPECT_EQ(cursor.last(), c.expected) << c.what;
    }

    key(Qt::Key_A);
    hover({200, 150});
    EXPECT_EQ(cursor.last(), cross) << "inside, arrow tool";
    hover({500, 400});
    EXPECT_EQ(cursor.last(), Qt::ArrowCursor) << "outside, arrow tool";

    // Over the words with the pointer tool the overlay keeps its own cursor.
    key(Qt::Key_V);
    view->showTextRegions({{QStringLiteral("w"), QRectF(0, 0, 1, 1)}});
    // Counts the recorded changes, because comparing the last shape could not reveal the same
    // shape being set once more.
    const std::size_t before = cursor.shapes.size();
    hover({200, 150});
    EXPECT_EQ(cursor.shapes.size(), before);
}

TEST_F(SelectionViewTest, CornerFadesByTicksFromTheValueReached) {
    finalizeStandardSelection();
    const auto topRight = ResizeHandle::topRight;
    EXPECT_DOUBLE_EQ(view->selectionPainter().cornerOpacity(topRight), 0.2);

    hover({305, 205});
    // A fade takes 12 ticks from 0.2 at rest to 1.0, so after 11 it must still be short of the
    // end.
    ticks(11);
    EXPECT_LT(view->selectionPainter().cornerOpacity(topRight), 1.0);
    ticks(1);
    EXPECT_DOUBLE_EQ(view->selectionPainter().cornerOpacity(topRight), 1.0);
    EXPECT_FALSE(view->isHandleFadeRunning(topRight));

    // Into the top band: the corner fades back, the edge has no fade of its own.
    hover({200, 204});
    EXPECT_EQ(view->hoveredHandle(), ResizeHandle::top);
    EXPECT_EQ(cursor.last(), Qt::SizeVerCursor);
    ticks(12);
    EXPECT_DOUBLE_EQ(view->selectionPainter().cornerOpacity(topRight), 0.2);

    // Leaving halfway: the way back starts at 0.6 and takes 12 full ticks.
    hover({95, 95});
    ticks(6);
    // Half of the 12 steps cover half of the 0.8 between rest and full: 0.2 + 0.4 = 0.6.
    EXPECT_NEAR(view->selectionPainter().cornerOpacity(ResizeHandle::bottomLeft), 0.6, 1e-9);
    hover({500, 400});
    EXPECT_FALSE(view->hoveredHandle());
    ticks(1);
    // The remaining 0.4 is spread over 12 new ticks, about 0.033 each, so the first one gives
    // about 0.567. A fade at the full range's speed would already be at 0.533.
    EXPECT_NEAR(view->selectionPainter().cornerOpacity(ResizeHandle::bottomLeft), 0.6 - 0.4 / 12,
                1e-9);
    ticks(10);
    EXPECT_GT(view->selectionPainter().cornerOpacity(ResizeHandle::bottomLeft), 0.2 + 1e-9);
    ticks(1);
    EXPECT_DOUBLE_EQ(view->selectionPainter().cornerOpacity(ResizeHandle::bottomLeft), 0.2);
    // Corners already at rest start no timer when every zone is left.
    for (ResizeHandle c : cornerHandles)
        EXPECT_FALSE(view->isHandleFadeRunning(c)) << resizeHandleName(c);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(SelectionViewTest, DimmingFadesInOnceFromTheFirstPress) {
    EXPECT_EQ(view->selectionPainter().dimmingOpacity(), 0);
    press({100, 100});
    ticks(6);
    // The veil ends at 0.5, so 6 of its 12 ticks bring it to 0.25.
    EXPECT_NEAR(view->selectionPainter().dimmingOpacity(), 0.25, 1e-9);
    release({100, 100}); // discarded; the veil goes on fading in
    ticks(6);
    EXPECT_DOUBLE_EQ(view->selectionPainter().dimmingOpacity(), 0.5);
    EXPECT_FALSE(view->isDimmingFadeRunning());

    // The veil is already at its full value, so a new press neither starts the fade again nor
    // drops the opacity back to 0.
    press({200, 200});
    EXPECT_FALSE(view->isDimmingFadeRunning());
    EXPECT_DOUBLE_EQ(view->selectionPainter().dimmingOpacity(), 0.5);
}

TEST_F(SelectionViewTest, ClosingTheViewMidFadeEndsItsTimers) {
    finalizeStandardSelection();
    hover({305, 205});
    ticks(3);
    // Confirms that a fade is under way, 3 ticks into 12; without a pending timer the count of 0
    // after the reset would be trivial.
    EXPECT_GT(scheduler.pendingCount(), 0);
    view.reset();
    EXPECT_EQ(scheduler.pendingCount(), 0);
    // Goes well past the 9 ticks the fade had left, so a callback still scheduled for the
    // destroyed view would run here.
    ticks(20); // nothing left to run into a destroyed view
}
