// SPDX-License-Identifier: GPL-3.0-or-later
// Repaint cost of the selection editor on a 3840x2160 overlay at scale 2 (1920x1080 points),
// on Qt's offscreen platform: one full repaint of the view, one full repaint while the veil
// fades in (it blends instead of copying), and one step of a selection drag, which repaints
// only the band that changed.
#include "support/BenchScene.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace karvo;
using namespace karvo::bench;

namespace {

// A shown view in the middle of a large first-selection drag, the veil at full strength.
std::unique_ptr<SelectionOverlayView> draggingView() {
    auto view = shownView();
    send(view.get(), QEvent::MouseButtonPress, {150, 120});
    send(view.get(), QEvent::MouseMove, {1700, 900});
    waitForVeil(*view);
    QApplication::processEvents();
    return view;
}

void BM_FullRepaint(benchmark::State& state) {
    auto view = draggingView();
    if (view->devicePixelRatioF() != kScale)
        state.SkipWithError("the offscreen screen is not at scale 2");
    for (auto _ : state)
        view->repaint();
    state.counters["pixels"] = double(kWidth * kHeight) * kScale * kScale;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_FullRepaintWhileFading(benchmark::State& state) {
    // The fade held halfway.
    SteppedScheduler scheduler;
    auto view = shownView(scheduler);
    send(view.get(), QEvent::MouseButtonPress, {150, 120});
    send(view.get(), QEvent::MouseMove, {1700, 900});
    for (int i = 0; i < Fade::steps / 2; ++i)
        scheduler.tick();
    QApplication::processEvents();
    if (view->devicePixelRatioF() != kScale || view->selectionPainter().dimmingOpacity() <= 0 ||
        view->selectionPainter().dimmingOpacity() >= SelectionPainter::fullDimming)
        state.SkipWithError("not halfway through the fade at scale 2");
    for (auto _ : state)
        view->repaint();
}
BENCHMARK(BM_FullRepaintWhileFading)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state) {
    auto view = draggingView();
    if (view->devicePixelRatioF() != kScale)
        state.SkipWithError("the offscreen screen is not at scale 2");
    bool out = false;
    for (auto _ : state) {
        // The pointer moves a few points, as between two motion events of a quick drag.
        out = !out;
        send(view.get(), QEvent::MouseMove, out ? QPointF(1706, 895) : QPointF(1700, 900));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
