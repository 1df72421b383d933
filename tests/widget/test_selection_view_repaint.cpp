// SPDX-License-Identifier: GPL-3.0-or-later
// Partial repaints of the selection editor in a real backing store at scale 2, as on the
// overlay of a scale-2 screen: a drag step repaints a thin band only, and what the partial
// repaints leave in the window is always what a full repaint draws.
#include "editor/SelectionOverlayView.h"
#include "support/ManualScheduler.h"
#include "support/SelectionTestSupport.h"

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace karvo;
using karvo::test::ManualScheduler;
using karvo::test::RecordingCursor;

namespace {

// Qt reads the scale when the application starts, which is after static initialization.
const bool kScreenAtScaleTwo = qputenv("QT_SCALE_FACTOR", "2");

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class SelectionRepaintTest : public ::testing::Test {
protected:
    void makeView() {
        ASSERT_TRUE(kScreenAtScaleTwo);
        view = std::make_unique<SelectionOverlayView>(nullptr, cursor, scheduler);
        view->resize(kWidth, kHeight);
        view->setScreenshot(test::patternImage(QSize(kWidth, kHeight), 2.0));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_EQ(view->devicePixelRatioF(), 2.0);
    }

    static QPoint at(QPointF p) { return QPoint(qRound(p.x()), kHeight - qRound(p.y())); }
    void press(QPointF p) { QTest::mousePress(view.get(), Qt::LeftButton, {}, at(p)); }
    void dragTo(QPointF p) { QTest::mouseMove(view.get(), at(p)); }
    void release(QPointF p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(p)); }
    void hover(QPointF p) {
        QMouseEvent move(QEvent::MouseMove, at(p), view->mapToGlobal(at(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move);
    }
    void ticks(int n) { scheduler.advance(n * Fade::intervalMs); }

    // The window's backing store: what the repaints so far have left there.
    QImage windowPixels() const {
        QPaintDevice* device = view->backingStore()->paintDevice();
        if (device->devType() != QInternal::Image)
            return {};
        return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
    }

    // What the partial repaints left in the window is what a full repaint draws. Showing
    // and removing the toolbar repaints on Qt's own schedule, so this waits for the window
    // to settle; stale pixels never go away.
    void expectScreenMatchesFullRepaint(const char* what) const {
        const QImage full = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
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
    }

    ManualScheduler scheduler;
    RecordingCursor cursor;
    std::unique_ptr<SelectionOverlayView> view;
};

// Paint events of the view, with the regions they covered.
class PaintRecorder final : public QObject {
public:
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

TEST_F(SelectionRepaintTest, DragStepRepaintsOnlyTheChangedBandAndMatchesAFullRepaint) {
    makeView();
    PaintRecorder recorder;
    view->installEventFilter(&recorder);

    press({50, 50});
    dragTo({300, 250});
    QApplication::processEvents();
    recorder.painted = QRegion();
    ticks(1); // the veil is fading in: everything is repainted
    QApplication::processEvents();
    EXPECT_EQ(recorder.painted, QRegion(view->rect()));
    ticks(Fade::steps);
    QApplication::processEvents();

    // A step of the first drag, shrinking, then growing again.
    for (QPointF p : {QPointF(296, 247), QPointF(303, 252)}) {
        recorder.painted = QRegion();
        dragTo(p);
        QApplication::processEvents();
        ASSERT_GT(recorder.paints, 0);
        const QRect bounds = recorder.painted.boundingRect();
        double area = 0;
        for (const QRect& r : recorder.painted)
            area += double(r.width()) * r.height();
        EXPECT_LT(area, 0.2 * kWidth * kHeight) << "at (" << p.x() << ", " << p.y() << ")";
        EXPECT_FALSE(recorder.painted.contains(at({175, 150})));  // the unchanged inside
        EXPECT_FALSE(recorder.painted.contains(at({50, 150})));   // the side that stayed
        EXPECT_TRUE(recorder.painted.contains(at({p.x(), 150}))); // the moving right side
        EXPECT_TRUE(bounds.contains(at({50, p.y() + 14})));       // the label above
    }
    release({303, 252});
    QApplication::processEvents();
    expectScreenMatchesFullRepaint("after the first drag");
}

TEST_F(SelectionRepaintTest, PartialRepaintsLeaveWhatAFullRepaintDraws) {
    makeView();
    auto step = [&](QPointF p) {
        dragTo(p);
        QApplication::processEvents();
    };
    press({60, 60});
    step({200, 150});
    ticks(Fade::steps);
    QApplication::processEvents();
    step({150, 120});
    step({40, 30}); // across the press point: the rectangle flips
    step({41, 29});
    expectScreenMatchesFullRepaint("first drag");
    step({250, 200});
    release({250, 200});
    QApplication::processEvents();
    expectScreenMatchesFullRepaint("finalized, toolbar shown");

    hover({255, 205}); // topRight corner fades in
    ticks(Fade::steps);
    QApplication::processEvents();
    expectScreenMatchesFullRepaint("corner hovered");

    struct Resize {
        const char* what;
        QPointF grip;
        QList<QPointF> steps;
    };
    const Resize resizes[] = {
        {"topRight corner", {255, 205}, {{280, 230}, {270, 222}, {271, 222}}},
        {"left side only", {57, 120}, {{80, 120}, {75, 140}}},
        {"bottom past the top", {150, 57}, {{150, 120}, {150, 280}, {150, 250}}},
        {"top to the screen's top, label below", {150, 253}, {{150, 299}, {150, 300}}},
        {"bottomLeft corner out of the view", {72, 246}, {{-20, 200}, {-10, 210}}},
    };
    for (const auto& r : resizes) {
        const auto s = view->interaction().rect();
        ASSERT_TRUE(s);
        press(r.grip);
        ASSERT_TRUE(view->interaction().activeHandle())
            << r.what << ": no grip at (" << r.grip.x() << ", " << r.grip.y() << ") for "
            << testing::PrintToString(*s);
        for (QPointF p : r.steps)
            step(p);
        expectScreenMatchesFullRepaint(r.what);
        release(r.steps.back());
        QApplication::processEvents();
        expectScreenMatchesFullRepaint(r.what);
    }
}

} // namespace
