// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one annotation drag step on the selection editor of a 3840x2160 overlay at scale 2
// (1920x1080 points), on Qt's offscreen platform, with 50 annotations on the selection: the
// motion event and the repaint of what the annotation covered before and after (a string of
// small boxes along a line or arrow). Drawing a short arrow, drawing one across the whole
// selection (the longest stroke a step can ask for), and moving a selected rectangle.
#include "support/BenchScene.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace karvo;
using namespace karvo::bench;

namespace {

// A shown view with the selection (150, 120)-(1700, 900) finalized, the veil at full strength
// and `count` (50 unless told) rectangles, lines and arrows on a grid over the selection.
std::unique_ptr<SelectionOverlayView> annotatedView(int count = 50) {
    auto view = shownView();
    dragPointer(view.get(), {150, 120}, {1700, 900});
    waitForVeil(*view);
    const int tools[] = {Qt::Key_R, Qt::Key_L, Qt::Key_A};
    for (int i = 0; i < count; ++i) {
        const int column = i % 10, row = i / 10;
        const QPointF cell(200 + column * 140, 150 + row * 140);
        key(view.get(), tools[i % 3]);
        dragPointer(view.get(), cell, cell + QPointF(100, 90));
    }
    key(view.get(), Qt::Key_V);
    QApplication::processEvents();
    return view;
}

bool ready(benchmark::State& state, const SelectionOverlayView& view, int count = 50) {
    if (view.devicePixelRatioF() != kScale ||
        view.annotationEditing().annotations().size() != static_cast<std::size_t>(count)) {
        state.SkipWithError("not a scale-2 view with the annotations asked for");
        return false;
    }
    return true;
}

// Moves the pointer to and fro between a and b, a few points apart as between two motion
// events of a quick drag, and lets the view repaint after each step.
void dragSteps(benchmark::State& state, QWidget* view, QPointF a, QPointF b) {
    bool out = false;
    for (auto _ : state) {
        out = !out;
        send(view, QEvent::MouseMove, out ? b : a);
        QApplication::processEvents();
    }
}

void BM_DrawShortArrowStep(benchmark::State& state) {
    auto view = annotatedView();
    if (!ready(state, *view))
        return;
    key(view.get(), Qt::Key_A);
    send(view.get(), QEvent::MouseButtonPress, {1610, 400});
    dragSteps(state, view.get(), {1680, 460}, {1686, 455});
}
BENCHMARK(BM_DrawShortArrowStep)->Unit(benchmark::kMillisecond);

// With 0 annotations beside it, for comparison: what the repaint of the area itself costs.
void BM_DrawArrowAcrossTheSelectionStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto view = annotatedView(count);
    if (!ready(state, *view, count))
        return;
    key(view.get(), Qt::Key_A);
    send(view.get(), QEvent::MouseButtonPress, {160, 130});
    dragSteps(state, view.get(), {1690, 890}, {1684, 895});
}
BENCHMARK(BM_DrawArrowAcrossTheSelectionStep)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MoveRectangleStep(benchmark::State& state) {
    auto view = annotatedView();
    if (!ready(state, *view))
        return;
    // The left side of the first rectangle, (200, 150)-(300, 240).
    send(view.get(), QEvent::MouseButtonPress, {200, 200});
    if (!view->annotationEditing().isDraggingAnnotation()) {
        state.SkipWithError("the press did not grab the rectangle");
        return;
    }
    dragSteps(state, view.get(), {200, 200}, {206, 195});
}
BENCHMARK(BM_MoveRectangleStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
