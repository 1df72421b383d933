// SPDX-License-Identifier: GPL-3.0-or-later
// The capture preview after a copy of a 3840x2160 screen, on the main thread: handing the copy
// to the preview (its pictures made, the image let go), and the start of a drag of it (the drag
// file written from the copy's PNG). A drag target answers at once.
//   bench_preview_drag            (offscreen)
#include "capture/ImageOutput.h"
#include "menubar/StatusBarController.h"

#include <QApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Photo-like: a gradient with grain, which compresses about as a desktop photo does.
QImage screen4k() {
    QImage image(3840, 2160, QImage::Format_RGB32);
    QRandomGenerator grain(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(grain.bounded(24));
            row[x] = qRgb((x * 255 / 3840 + n) & 255, (y * 255 / 2160 + n) & 255, (128 + n) & 255);
        }
    }
    return image;
}

struct Preview {
    QTemporaryDir dir;
    karvo::StatusBarController bar;
    Preview()
        : bar(
              karvo::StatusActions{},
              [](const QString&) { return std::optional<karvo::Shortcut>(); }, environment(dir)) {
        bar.setupStatusItem();
        bar.performDrag = [](const QMimeData&) { return Qt::IgnoreAction; };
    }
    static karvo::StatusBarController::Environment environment(const QTemporaryDir& dir) {
        karvo::StatusBarController::Environment env;
        env.dragFolder = [path = dir.path()] { return path; };
        return env;
    }
};

void BM_ShowPreviewOf4kCopy(benchmark::State& state) {
    const QImage image = screen4k();
    const QByteArray png = karvo::clipboardPng(image);
    Preview preview;
    for (auto _ : state) {
        preview.bar.showPreview(image, png, 20);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ShowPreviewOf4kCopy)->Unit(benchmark::kMillisecond);

void BM_StartDragOf4kPreview(benchmark::State& state) {
    const QImage image = screen4k();
    const QByteArray png = karvo::clipboardPng(image);
    Preview preview;
    preview.bar.showPreview(image, png, 20);
    state.counters["png_MB"] = double(png.size()) / (1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(preview.bar.startFileDrag());
}
BENCHMARK(BM_StartDragOf4kPreview)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
