// SPDX-License-Identifier: GPL-3.0-or-later
// The floating toolbar on a 3840x2160 overlay at scale 2 (1920x1080 points), on Qt's offscreen
// platform: building and placing it with its glass (the blur of the frozen pixels behind it
// included), one frame of a hover change (the button and its tooltip repainted), and a
// selection resize step, during which the toolbar is gone.
#include "support/BenchScene.h"
#include "toolbar/SelectionToolbarView.h"

#include <QApplication>
#include <QEnterEvent>

#include <benchmark/benchmark.h>

#include <memory>

using namespace karvo;
using namespace karvo::bench;

namespace {

// A shown view with a finished selection, the veil at full strength and the toolbar under it.
std::unique_ptr<SelectionOverlayView> finishedView(Scheduler& scheduler) {
    auto view = shownView(scheduler);
    dragPointer(view.get(), {600, 400}, {1300, 800});
    QApplication::processEvents();
    return view;
}

void settleVeil(SteppedScheduler& scheduler) {
    for (int i = 0; i < 20; ++i)
        scheduler.tick();
    QApplication::processEvents();
}

void BM_ToolbarBuildAndPlace(benchmark::State& state) {
    SteppedScheduler scheduler;
    auto view = finishedView(scheduler);
    settleVeil(scheduler);
    if (view->devicePixelRatioF() != kScale || !view->toolbar())
        state.SkipWithError("no toolbar at scale 2");
    const QRectF selection(600, 400, 700, 400);
    for (auto _ : state)
        view->showToolbar(selection);
}
BENCHMARK(BM_ToolbarBuildAndPlace)->Unit(benchmark::kMillisecond);

// One frame of the hover animation: the button's look and its tooltip repainted.
void BM_HoverFrame(benchmark::State& state) {
    SteppedScheduler scheduler;
    auto view = finishedView(scheduler);
    settleVeil(scheduler);
    auto* content = view->toolbar()->hostingView();
    toolbar::ToolbarButton* buttons[] = {content->button(toolbar::Item::rectangle),
                                         content->button(toolbar::Item::line)};
    int which = 0;
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        if (!buttons[which]->isAnimating() && !content->underlay()->isHidden()) {
            // The pointer moves on to the other button.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(buttons[which], &leave);
            which = 1 - which;
            QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), QPointF(14, 14));
            QApplication::sendEvent(buttons[which], &enter);
            QApplication::processEvents();
        }
        state.ResumeTiming();
        scheduler.tick();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_HoverFrame)->Unit(benchmark::kMillisecond);

// A resize step of the finished selection: the toolbar went at the press on the handle.
void BM_ResizeStepWithoutToolbar(benchmark::State& state) {
    SteppedScheduler scheduler;
    auto view = finishedView(scheduler);
    settleVeil(scheduler);
    send(view.get(), QEvent::MouseButtonPress, {1300, 800}); // top-right corner
    QApplication::processEvents();
    if (view->toolbar())
        state.SkipWithError("the toolbar stayed during the resize");
    bool out = false;
    for (auto _ : state) {
        out = !out;
        send(view.get(), QEvent::MouseMove, out ? QPointF(1306, 795) : QPointF(1300, 800));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ResizeStepWithoutToolbar)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
