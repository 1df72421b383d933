// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of exporting an annotated full-screen selection, and of one annotation drag step on a
// 3840 x 2160 pixel overlay (1920 x 1080 points at scale 2) with 50 annotations present.
#include "editor/AnnotationColors.h"
#include "editor/AnnotationEditing.h"
#include "editor/AnnotationRenderer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <vector>

using namespace karvo;

namespace {

QImage screenshotOf(const QSizeF& points, double scale) {
    QImage image(static_cast<int>(points.width() * scale),
                 static_cast<int>(points.height() * scale), QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

// 50 annotations of every kind spread over the screen: 15 arrows, 15 lines, 10 rectangles,
// 10 texts.
std::vector<Annotation> fiftyAnnotations(const QSizeF& points) {
    std::vector<Annotation> list;
    const QColor colors[] = {systemColor::red, systemColor::blue, systemColor::green,
                             systemColor::yellow, systemColor::purple};
    const double w = points.width(), h = points.height();
    for (int i = 0; i < 50; ++i) {
        const int column = i % 10, row = i / 10;
        const double fx = column / 10.0, fy = row / 5.0;
        const QPointF a(w * (0.03 + fx * 0.95), h * (0.05 + fy * 0.9));
        const QPointF b = a + QPointF(w * 0.08, h * 0.1);
        const QColor& c = colors[i % 5];
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
            list.push_back(ArrowAnnotation(a, b, c));
            break;
        case 3:
        case 4:
        case 5:
            list.push_back(LineAnnotation(a, b, c));
            break;
        case 6:
        case 7:
            list.push_back(RectangleAnnotation(a, b, c));
            break;
        default:
            list.push_back(TextAnnotation(b, c, QStringLiteral("Note %1\nsecond line").arg(i)));
            break;
        }
    }
    return list;
}

// Full-screen export. Every row makes a 3840 x 2160 pixel image.
void BM_RenderFullSelection(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    const QSizeF points(3840 / scale, 2160 / scale);
    const QImage screenshot = screenshotOf(points, scale);
    std::vector<Annotation> annotations = fiftyAnnotations(points);
    annotations.resize(static_cast<std::size_t>(state.range(1)), annotations.front());
    const QRectF selection(QPointF(0, 0), points);
    for (auto _ : state) {
        QImage out = AnnotationRenderer::render(screenshot, selection, annotations, scale);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetLabel(scale == 2 ? "1920x1080 pt @2" : "3840x2160 pt @1");
}
// (scale, annotations): the rows without annotations show the cost of the image copy alone.
BENCHMARK(BM_RenderFullSelection)
    ->Args({2, 50})
    ->Args({1, 50})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond);

struct DragFixture {
    static constexpr double scale = 2;
    const QSizeF points{1920, 1080};
    const QRectF selection{100, 100, 1700, 900};
    AnnotationEditing editing;
    QPointF pointer{520, 440};
    double step = 1;

    DragFixture() {
        for (const Annotation& a : fiftyAnnotations(points))
            editing.appendAnnotation(a);
        // A rectangle of 200 x 150 points, grabbed on its bottom side.
        editing.appendAnnotation(RectangleAnnotation({420, 440}, {620, 590}, systemColor::red));
        editing.press(pointer, 1, AnnotationTool::none, selection);
        editing.takeDirtyRect();
    }

    // One pointer move, back and forth so the annotation stays in place.
    QRectF dragStep() {
        pointer += QPointF(step, 0);
        if (pointer.x() > 560 || pointer.x() < 480)
            step = -step;
        editing.drag(pointer, selection);
        return editing.takeDirtyRect();
    }
};

// The model's part of a drag step: move the copy, store it back, union old and new bounds.
void BM_DragStepBoundsUnion(benchmark::State& state) {
    DragFixture f;
    for (auto _ : state) {
        QRectF dirty = f.dragStep();
        benchmark::DoNotOptimize(dirty);
    }
}
BENCHMARK(BM_DragStepBoundsUnion);

// The whole drag step as the overlay will do it: the dirty rectangle converted to widget
// pixels, the frozen image redrawn there, a dimming veil outside the selection and the
// annotation layer restricted to the dirty area, into a 3840 x 2160 pixel backing store.
void BM_DragStepRepaint(benchmark::State& state) {
    DragFixture f;
    const QImage screenshot = screenshotOf(f.points, DragFixture::scale);
    QImage backing(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    backing.setDevicePixelRatio(DragFixture::scale);
    backing.fill(Qt::black);
    const double h = f.points.height();
    for (auto _ : state) {
        const QRectF dirty = f.dragStep();
        QPainter painter(&backing);
        const QRectF widgetRect(dirty.x(), h - dirty.y() - dirty.height(), dirty.width(),
                                dirty.height());
        const QRect clip = widgetRect.toAlignedRect();
        painter.setClipRect(clip);
        painter.drawImage(QRectF(clip), screenshot,
                          QRectF(QPointF(clip.topLeft()) * DragFixture::scale,
                                 QSizeF(clip.size()) * DragFixture::scale));
        painter.fillRect(clip, QColor(0, 0, 0, 128));
        painter.setTransform(QTransform(1, 0, 0, -1, 0, h));
        f.editing.paint(painter, f.selection, dirty);
        painter.end();
        benchmark::DoNotOptimize(backing.constBits());
    }
}
BENCHMARK(BM_DragStepRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the text annotations
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
