// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/OverlayController.h"
#include "support/CaptureFakes.h"

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Drives an OverlayController through fake screens, captures, cursor, clock and windows, and
// checks which screens it captures, in what order, and how it returns to idle. SetUp lays three
// monitors side by side with the pointer on M. A test then begins a capture and answers the
// controller's requests by hand: the content first, then the single screens. Results are read from
// the controller's state and from the rig's counters, printed lines and event log. These keep
// growing during a test, so tests clear them or compare with an earlier count.
class OverlayControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        left = fakeScreen(QStringLiteral("L"), QRectF(0, 0, 1920, 1080));
        // M spans x 1920 to 1920 + 1280 = 3200, where R begins. The monitors touch without a gap,
        // so an edge coordinate is shared by two of them.
        middle = fakeScreen(QStringLiteral("M"), QRectF(1920, 0, 1280, 800), 2.0);
        right = fakeScreen(QStringLiteral("R"), QRectF(3200, 0, 1920, 1080));
        rig.screens.list = {left, middle, right};
        rig.screens.main = left;
        rig.screens.pointer = QPointF(2000, 100); // on the middle screen
        rig.activation.frontmost = 0x4200001;
        controller = std::make_unique<OverlayController>(rig.environment());
    }

    // Starts a capture and brings it to Open with the middle screen's overlay.
    void openOnMiddle(CaptureMode mode = CaptureMode::normal) {
        // Only M is finished here. The requests for the other screens stay pending in the rig, so
        // a test can complete, fail or delay them itself.
        controller->beginCapture(mode);
        rig.capture.finishContentWith(rig.screens.list);
        rig.capture.finishCapture(QStringLiteral("M"));
    }

    // The names keep the order of the controller's list, so comparing them checks the order of the
    // overlays as well.
    QStringList overlayNames() const {
        QStringList names;
        for (const auto& w : controller->overlayWindows())
            names.append(w->targetScreen.name);
        return names;
    }

    // Declared before the controller and therefore destroyed after it: the controller is built on
    // this rig's environment and may still reach the fakes while it is torn down.
    CaptureRig rig;
    DisplayScreen left, middle, right;
    std::unique_ptr<OverlayController> controller;
};

TEST_F(OverlayControllerTest, SecondRequestIsRefusedWhileStartingAndWhileOpen) {
    controller->beginCapture(CaptureMode::copyImage);
    EXPECT_TRUE(controller->isCapturing());
    // The refused requests ask for other modes than the first one, so the mode check at the end
    // shows that a refusal leaves the running capture's mode alone.
    controller->beginCapture(CaptureMode::copyText); // still starting
    EXPECT_EQ(rig.capture.contentRequests, 1);

    rig.capture.finishContentWith(rig.screens.list);
    rig.capture.finishCapture(QStringLiteral("M"));
    ASSERT_EQ(controller->overlayWindows().size(), 1u);
    controller->beginCapture(CaptureMode::normal); // open
    EXPECT_EQ(rig.capture.contentRequests, 1);
    EXPECT_EQ(controller->captureMode(), CaptureMode::copyImage);
    EXPECT_TRUE(rig.lines.isEmpty());
}

TEST_F(OverlayControllerTest, RefusedPermissionAsksForTheWindowAndStaysIdle) {
    // The permission is checked before any content is asked for, hence the zero count below. The
    // refusal shows up as a window request, not as a printed line.
    rig.permission.allowed = false;
    controller->beginCapture(CaptureMode::normal);
    EXPECT_EQ(rig.permissionWindowRequests, 1);
    EXPECT_FALSE(controller->isCapturing());
    EXPECT_EQ(rig.capture.contentRequests, 0);
    EXPECT_TRUE(rig.lines.isEmpty());
}

TEST_F(OverlayControllerTest, StartFailuresPrintTheirLineAndReturnToIdle) {
    const QString contentLine =
        QStringLiteral("Failed to get shareable content - check screen recording permission");
    // `fail` answers the requests of a capture that has already begun, up to the point where it
    // breaks; `line` is the one line that must be printed for it.
    struct Row {
        const char* name;
        std::function<void(CaptureRig&)> fail;
        QString line;
    };
    const std::vector<Row> rows = {
        {"content fails", [](CaptureRig& r) { r.capture.finishContent(std::nullopt); },
         contentLine},
        {"content empty", [](CaptureRig& r) { r.capture.finishContent(ShareableContent{}); },
         contentLine},
        {"first capture fails",
         [](CaptureRig& r) {
             // The content has to succeed first, since the capture of M is only requested once the
             // screen list is known.
             r.capture.finishContentWith(r.screens.list);
             r.capture.finishCapture(QStringLiteral("M"), false);
         },
         QStringLiteral("Failed to capture cursor's screen")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one rig, and the probe at the end of each row prints a failure line of
        // its own.
        rig.lines.clear();
        controller->beginCapture(CaptureMode::normal);
        row.fail(rig);
        EXPECT_EQ(rig.lines, QStringList{row.line});
        EXPECT_FALSE(controller->isCapturing());
        EXPECT_TRUE(controller->overlayWindows().empty());
        // The counter is never reset between rows, so zero here also means that no earlier row
        // touched the cursor.
        EXPECT_EQ(rig.cursor.pushes, 0);
        // Idle again: the next request is taken.
        const int before = rig.capture.contentRequests;
        controller->beginCapture(CaptureMode::normal);
        EXPECT_EQ(rig.capture.contentRequests, before + 1);
        // Fails the probe capture so that the controller is idle for the next row; left starting,
        // it would refuse that row's request.
        rig.capture.finishContent(std::nullopt);
    }
}

TEST_F(OverlayControllerTest, PointerScreenComesFirstAndAloneIsKeyOthersInCompletionOrder) {
    controller->beginCapture(CaptureMode::copyText);
    rig.capture.finishContentWith(rig.screens.list);
    // The pointer's screen is captured before any other is asked for.
    EXPECT_EQ(rig.capture.requested, QStringList{QStringLiteral("M")});
    rig.capture.finishCapture(QStringLiteral("M"));
    EXPECT_EQ(rig.capture.requested,
              (QStringList{QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("R")}));

    // R finishes before L although L was requested first, so the list below can only come from the
    // order of completion.
    rig.capture.finishCapture(QStringLiteral("R"));
    rig.capture.finishCapture(QStringLiteral("L"));
    EXPECT_EQ(overlayNames(),
              (QStringList{QStringLiteral("M"), QStringLiteral("R"), QStringLiteral("L")}));
    ASSERT_EQ(controller->capturedDisplays().size(), 3u);
    EXPECT_EQ(controller->capturedDisplays()[1].screen.name, QStringLiteral("R"));
    // Exactly one entry may match: the overlays of R and L are shown but must not take the
    // keyboard from M.
    EXPECT_EQ(rig.log->filter(QStringLiteral("activate:")),
              QStringList{QStringLiteral("activate:M")});
    // The first overlay is on screen before it takes the keyboard.
    EXPECT_LT(rig.log->indexOf(QStringLiteral("show:M")),
              rig.log->indexOf(QStringLiteral("activate:M")));
    for (size_t i = 0; i < 3; ++i) {
        FakeOverlay* o = rig.overlay(*controller, i);
        EXPECT_EQ(o->captureMode, CaptureMode::copyText);
        EXPECT_EQ(o->viewCaptureMode, CaptureMode::copyText);
        EXPECT_TRUE(o->isVisible);
    }
    EXPECT_EQ(controller->previousApp(), std::optional<std::uint32_t>(0x4200001));
}

TEST_F(OverlayControllerTest, PointerOffEveryScreenStartsOnTheMainScreen) {
    rig.screens.pointer = QPointF(-500, -500);
    // The main screen is moved to R, the last in the list, so that falling back to the first
    // screen would not pass for falling back to the main one.
    rig.screens.main = right;
    controller->beginCapture(CaptureMode::normal);
    rig.capture.finishContentWith(rig.screens.list);
    EXPECT_EQ(rig.capture.requested, QStringList{QStringLiteral("R")});
}

TEST_F(OverlayControllerTest, AMonitorHoldsItsLeftAndTopEdgesButNotItsRightOrBottom) {
    const DisplayScreen below = fakeScreen(QStringLiteral("B"), QRectF(0, 1080, 1920, 1080));
    rig.screens.list = {left, middle, right, below};
    struct Row {
        QPointF pointer;
        QString screen;
    };
    // Each monitor covers left <= x < right and top <= y < bottom. At (3200, 500) the point lies
    // on M's right edge and R's left one, and R must win; with closed edges both would claim it.
    const std::vector<Row> rows = {
        {QPointF(1920, 100), QStringLiteral("M")}, // the left edge of M, the right one of L
        {QPointF(1919.5, 100), QStringLiteral("L")}, {QPointF(3200, 500), QStringLiteral("R")},
        {QPointF(100, 1080), QStringLiteral("B")}, // the top edge of B, the bottom one of L
        {QPointF(0, 0), QStringLiteral("L")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen.toStdString());
        rig.screens.pointer = row.pointer;
        // Requests of earlier rows would otherwise stay in the list and break the comparison with
        // a single name.
        rig.capture.requested.clear();
        controller->beginCapture(CaptureMode::normal);
        rig.capture.finishContentWith(rig.screens.list);
        EXPECT_EQ(rig.capture.requested, QStringList{row.screen});
        // Ends the capture while its first screen is still pending, so that the next row's request
        // is accepted.
        controller->endCapture();
    }
}

TEST_F(OverlayControllerTest, FailingOtherScreenIsSkippedAndTheRestWork) {
    openOnMiddle();
    // A failure after the first overlay is open only costs that screen: no line is printed and the
    // capture goes on, unlike a failure of the first screen.
    rig.capture.finishCapture(QStringLiteral("L"), false);
    rig.capture.finishCapture(QStringLiteral("R"));
    EXPECT_EQ(overlayNames(), (QStringList{QStringLiteral("M"), QStringLiteral("R")}));
    EXPECT_TRUE(controller->isCapturing());
    EXPECT_TRUE(rig.lines.isEmpty());
}

TEST_F(OverlayControllerTest, CursorIsPushedOnceAndReassertedEightTimes) {
    openOnMiddle();
    EXPECT_EQ(rig.cursor.pushes, 1);
    // One set on opening plus eight repeats makes 9. The first repeat comes at 10 ms, not at 9;
    // all eight are done by 150 ms, and another second adds none.
    EXPECT_EQ(rig.cursor.sets, 1);
    rig.clock.advance(9);
    EXPECT_EQ(rig.cursor.sets, 1);
    rig.clock.advance(1); // 10 ms
    EXPECT_EQ(rig.cursor.sets, 2);
    rig.clock.advance(140); // 150 ms
    EXPECT_EQ(rig.cursor.sets, 9);
    rig.clock.advance(1000);
    EXPECT_EQ(rig.cursor.sets, 9);
}

TEST_F(OverlayControllerTest, CancelHidesTheOverlaysAtOnceAndRestoresTheWindow) {
    openOnMiddle();
    rig.capture.finishCapture(QStringLiteral("L"));
    // Fetched before the cancel, because the controller's overlay list is empty afterwards.
    FakeOverlay* first = rig.overlay(*controller, 0);
    // Drops the entries made while opening, so the log can be compared as a whole with what the
    // cancel alone writes.
    rig.log->clear();
    first->callbacks.onCancel();

    EXPECT_EQ(rig.activation.activated, std::vector<std::uint32_t>{0x4200001});
    EXPECT_EQ(rig.cursor.pops, 1);
    EXPECT_FALSE(controller->isCapturing());
    EXPECT_TRUE(controller->overlayWindows().empty());
    EXPECT_TRUE(controller->capturedDisplays().empty());
    EXPECT_FALSE(controller->previousApp());
    EXPECT_EQ(controller->captureMode(), CaptureMode::normal);
    // Hidden (the keyboard let go with it) and sent to the server before anything else: no
    // timer keeps them on the screen.
    EXPECT_EQ(*rig.log, (QStringList{QStringLiteral("dismiss:M"), QStringLiteral("dismiss:L"),
                                     QStringLiteral("windows:flush")}));
    EXPECT_TRUE(rig.lines.isEmpty());
}

// A quick re-capture froze the previous overlays: asked to hide, they were still on the
// screen. The freeze waits until the window system says they are gone.
TEST_F(OverlayControllerTest, ANewCaptureFreezesOnlyOnceOurWindowsAreOffTheScreen) {
    openOnMiddle();
    rig.capture.finishCapture(QStringLiteral("L"));
    // Keeps the wait for the windows unanswered until release(), which holds the new capture
    // between its request and its freeze.
    rig.windows.hold = true;
    rig.log->clear();
    rig.overlay(*controller, 0)->callbacks.onCancel();
    const int requests = rig.capture.contentRequests;
    const int waits = rig.windows.waits;
    controller->beginCapture(CaptureMode::copyImage);
    EXPECT_EQ(*rig.log,
              (QStringList{QStringLiteral("dismiss:M"), QStringLiteral("dismiss:L"),
                           QStringLiteral("windows:flush"), QStringLiteral("windows:wait")}));
    EXPECT_TRUE(controller->isCapturing());
    EXPECT_EQ(rig.capture.contentRequests, requests) << "frozen before the overlays were gone";

    // Another request meanwhile is refused, as during any start.
    controller->beginCapture(CaptureMode::normal);
    // One wait more than before: the refused request did not queue a second one, so the release
    // below starts a single capture.
    EXPECT_EQ(rig.windows.waits, waits + 1);

    rig.windows.release();
    EXPECT_EQ(rig.capture.contentRequests, requests + 1);
    rig.capture.finishContentWith(rig.screens.list);
    rig.capture.finishCapture(QStringLiteral("M"));
    EXPECT_EQ(overlayNames(), QStringList{QStringLiteral("M")});
    EXPECT_EQ(controller->captureMode(), CaptureMode::copyImage);
}

TEST_F(OverlayControllerTest, AWaitForTheScreenOfAGoneControllerFreezesNothing) {
    rig.windows.hold = true;
    controller->beginCapture(CaptureMode::normal);
    // The controller goes away while its wait is pending. The release still answers that wait,
    // which must then neither touch the destroyed object nor ask for content.
    controller.reset();
    rig.windows.release();
    EXPECT_EQ(rig.capture.contentRequests, 0);
}

TEST_F(OverlayControllerTest, CancelWithoutPreviousWindowActivatesNothing) {
    // Cleared before the capture begins, since the controller notes the front window on the way to
    // open.
    rig.activation.frontmost.reset();
    openOnMiddle();
    rig.overlay(*controller, 0)->callbacks.onCancel();
    EXPECT_TRUE(rig.activation.activated.empty());
}

TEST_F(OverlayControllerTest, LateCaptureAfterCancelIsDropped) {
    openOnMiddle();
    rig.overlay(*controller, 0)->callbacks.onCancel();
    // Counts the overlays ever made, not the ones listed, so an overlay built for a late capture
    // and thrown away at once would be noticed too.
    const int made = static_cast<int>(rig.log->filter(QStringLiteral("make:")).size());
    rig.capture.finishCapture(QStringLiteral("L"));
    rig.capture.finishCapture(QStringLiteral("R"));
    EXPECT_EQ(rig.log->filter(QStringLiteral("make:")).size(), made);
    EXPECT_TRUE(controller->overlayWindows().empty());
    EXPECT_TRUE(controller->capturedDisplays().empty());
    EXPECT_FALSE(controller->isCapturing());
}

TEST_F(OverlayControllerTest, LateCaptureOfAnEarlierCaptureDoesNotReachTheNewOne) {
    openOnMiddle(CaptureMode::copyImage);
    rig.overlay(*controller, 0)->callbacks.onCancel();
    // From here two requests each for L and R are pending, one from either capture. The rig
    // finishes the older one of a name first.
    openOnMiddle(CaptureMode::copyText);
    ASSERT_EQ(overlayNames(), QStringList{QStringLiteral("M")});

    // The first capture's pending "L" and "R" finish now; the second one's are still pending.
    rig.capture.finishCapture(QStringLiteral("L"));
    rig.capture.finishCapture(QStringLiteral("R"));
    EXPECT_EQ(overlayNames(), QStringList{QStringLiteral("M")});
    // This is the second capture's own request, so now L must be added; the drop above was tied to
    // the capture and not to the screen's name.
    rig.capture.finishCapture(QStringLiteral("L"));
    EXPECT_EQ(overlayNames(), (QStringList{QStringLiteral("M"), QStringLiteral("L")}));
    EXPECT_EQ(controller->captureMode(), CaptureMode::copyText);
}

TEST_F(OverlayControllerTest, SelectionCompleteRecordsAndPrints) {
    openOnMiddle();
    // The callback passes only the rectangle; the screen has to come from the overlay that
    // reported it, here M. The printed numbers carry one decimal, so 10 becomes 10.0.
    rig.overlay(*controller, 0)->callbacks.onSelectionComplete(QRectF(10, 20, 100.5, 50));
    EXPECT_EQ(controller->outcomes().selectedRect(), QRectF(10, 20, 100.5, 50));
    ASSERT_TRUE(controller->outcomes().selectedScreen());
    EXPECT_EQ(controller->outcomes().selectedScreen()->name, QStringLiteral("M"));
    EXPECT_EQ(rig.lines.last(),
              QStringLiteral("Selection complete: (10.0, 20.0, 100.5, 50.0) on screen M"));
}

} // namespace
