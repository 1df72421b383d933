// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/BenchScene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace karvo::bench {

// Gives the benches a screen image, an overlay view showing it, synthetic input and a choice of
// clocks. A view made with a SteppedScheduler has the repeating timers it requests there advanced
// by tick(), while one made without it runs in real time, which is what waitForVeil() waits on.
// Input is delivered synchronously through sendEvent(), so handlers have run when send() returns,
// though repaints may still be queued. runBenchmarks() creates the application that all of this
// needs.
QImage frozenScreen() {
    QImage image(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale),
                 QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7) & 255, (y * 5) & 255, (x ^ y) & 255);
    }
    image.setDevicePixelRatio(kScale);
    return image;
}

struct SteppedScheduler::Timer final : RepeatingTimer {
    // Unregisters through a pointer into the scheduler, so the scheduler must outlive the timers
    // it hands out.
    ~Timer() override { std::erase(*list, this); }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    std::function<void()> fn;
    // Turns null when the context is destroyed, after which tick() skips the timer; a null context
    // from the start never runs.
    QPointer<QObject> context;
    std::vector<Timer*>* list = nullptr;
    bool active = true;
};

// The callback is dropped, so work that a view defers through a single shot here never happens.
void SteppedScheduler::singleShot(int, QObject*, std::function<void()>) {}

std::unique_ptr<RepeatingTimer> SteppedScheduler::repeating(int, QObject* context,
                                                            std::function<void()> fn) {
    auto timer = std::make_unique<Timer>();
    timer->fn = std::move(fn);
    timer->context = context;
    timer->list = &timers_;
    timers_.push_back(timer.get());
    return timer;
}

void SteppedScheduler::tick() {
    // A frame may start timers, which wait for the next, or end them, which then do not run.
    const std::vector<Timer*> now = timers_;
    // The lookup must come before any dereference: an earlier callback may have destroyed t,
    // leaving its pointer in the copy.
    for (Timer* t : now)
        if (std::ranges::find(timers_, t) != timers_.end() && t->active && t->context)
            t->fn();
}

namespace {

std::unique_ptr<SelectionOverlayView> show(std::unique_ptr<SelectionOverlayView> view) {
    view->resize(kWidth, kHeight);
    view->setScreenshot(frozenScreen());
    view->show();
    return view;
}

} // namespace

std::unique_ptr<SelectionOverlayView> shownView() {
    return show(std::make_unique<SelectionOverlayView>());
}

std::unique_ptr<SelectionOverlayView> shownView(Scheduler& scheduler) {
    return show(std::make_unique<SelectionOverlayView>(nullptr, systemCursor(), scheduler));
}

void send(QWidget* view, QEvent::Type type, QPointF viewPoint) {
    // Flips y for Qt's downward axis: (1300, 800) becomes (1300, 280). This holds only for a view
    // kHeight points tall.
    const QPoint p(qRound(viewPoint.x()), kHeight - qRound(viewPoint.y()));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, p, view->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

void dragPointer(QWidget* view, QPointF from, QPointF to) {
    send(view, QEvent::MouseButtonPress, from);
    send(view, QEvent::MouseMove, to);
    send(view, QEvent::MouseButtonRelease, to);
}

void key(QWidget* view, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

void waitForVeil(const SelectionOverlayView& view) {
    QElapsedTimer waited;
    waited.start();
    // The opacity test covers a fade that has not started yet, when none is running either.
    while ((view.isDimmingFadeRunning() || view.selectionPainter().dimmingOpacity() < 0.5) &&
           waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

int runBenchmarks(int argc, char** argv) {
    // Qt reads these variables while QApplication is constructed, so they must be set first. A
    // platform already chosen is kept, but the scale is overwritten.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The overlay of a scale-2 screen: a backing store of 3840x2160 device pixels.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace karvo::bench
