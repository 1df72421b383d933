// SPDX-License-Identifier: GPL-3.0-or-later
// What a copy does after the key press: crop the frozen display and offer it on the clipboard
// as PNG (72 dpi times the scale). The clipboard here only keeps the bytes, as Qt's does; the
// X selection ownership itself is one request. Sizes of the whole display, as a
// "select everything" copy. For the two-core figure: taskset -c 0,1 bench_copy_outcome
#include "capture/ImageOutput.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

class KeepingClipboard final : public karvo::Clipboard {
public:
    void clear() override { png.clear(); }
    void setPng(const QByteArray& bytes) override { png = bytes; }
    void setText(const QString&) override {}
    QByteArray png;
};

// A desktop: a gradient wallpaper with grain, and windows of text lines on flat grounds.
QImage desktop(int width, int height, double scale) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = static_cast<int>(random.bounded(6));
            line[x] = qRgb(40 + x * 80 / width + grain, 70 + y * 90 / height + grain, 150 + grain);
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(static_cast<int>(13 * scale));
    p.setFont(font);
    const QString words = QStringLiteral(
        "for (const auto& display : capturedDisplays) if (display.screen == screen) return");
    for (int w = 0; w < 4; ++w) {
        const QRect r(width / 12 + w * width / 5, height / 10 + w * height / 12, width / 2,
                      height / 2);
        p.fillRect(r.adjusted(-1, -1, 1, 1), QColor(150, 150, 150));
        p.fillRect(r, w % 2 ? QColor(255, 255, 255) : QColor(30, 30, 30));
        p.setPen(w % 2 ? QColor(30, 30, 30) : QColor(220, 220, 220));
        const int step = static_cast<int>(18 * scale);
        for (int y = r.top() + step; y < r.bottom(); y += step)
            p.drawText(r.left() + 10, y, words.mid((y / step) % 20));
    }
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

void BM_CopyWholeDisplay(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const double scale = width > 3000 ? 2.0 : 1.0;
    const QImage frozen = desktop(width, height, scale);
    const QSizeF points(width / scale, height / scale);
    KeepingClipboard clipboard;
    for (auto _ : state) {
        const QImage image = karvo::cropImage(frozen, QRectF(0, 0, width, height), points);
        if (!karvo::copyImageToPasteboard(image, clipboard))
            state.SkipWithError("encoding failed");
        benchmark::DoNotOptimize(clipboard.png.constData());
    }
    state.counters["png_bytes"] = static_cast<double>(clipboard.png.size());
}

// A selection inside the display: the crop copies the rows it needs.
void BM_CopySelection(benchmark::State& state) {
    const QImage frozen = desktop(3840, 2160, 2.0);
    KeepingClipboard clipboard;
    for (auto _ : state) {
        const QImage image =
            karvo::cropImage(frozen, QRectF(400, 300, 1600, 1000), QSizeF(800, 500));
        karvo::copyImageToPasteboard(image, clipboard);
        benchmark::DoNotOptimize(clipboard.png.constData());
    }
}

} // namespace

BENCHMARK(BM_CopyWholeDisplay)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Args({5120, 2880})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CopySelection)->Unit(benchmark::kMillisecond)->UseRealTime();
// Text needs fonts, and fonts need an application.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
