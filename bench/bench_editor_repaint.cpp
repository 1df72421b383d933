// Repaint cost of the selection editor on a 3840x2160 overlay at scale 2 (1920x1080 points),
// on Qt's offscreen platform: one full repaint of the view, one full repaint while the veil
// fades in (it blends instead of copying), and one step of a selection drag, which repaints
// only the band that changed.
#include "editor/SelectionOverlayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

using namespace karvo;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kScale = 2.0;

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

// Timers that tick only when told to, so a fade can be held halfway.
class SteppedScheduler final : public Scheduler {
public:
    void singleShot(int, QObject*, std::function<void()>) override {}
    std::unique_ptr<RepeatingTimer> repeating(int, QObject*, std::function<void()> fn) override {
        auto timer = std::make_unique<Timer>();
        timer->fn = std::move(fn);
        timers.push_back(timer.get());
        return timer;
    }
    struct Timer final : RepeatingTimer {
        void stop() override { active = false; }
        bool isActive() const override { return active; }
        std::function<void()> fn;
        bool active = true;
    };
    std::vector<Timer*> timers; // only ticked while their owner lives
};

QPoint widgetPoint(QPointF viewPoint) {
    return QPoint(qRound(viewPoint.x()), kHeight - qRound(viewPoint.y()));
}

void send(QWidget* view, QEvent::Type type, QPointF viewPoint, Qt::MouseButtons buttons) {
    const QPoint p = widgetPoint(viewPoint);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, view->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// A shown view in the middle of a large first-selection drag, the veil at full strength.
std::unique_ptr<SelectionOverlayView> draggingView() {
    auto view = std::make_unique<SelectionOverlayView>();
    view->resize(kWidth, kHeight);
    view->setScreenshot(frozenScreen());
    view->show();
    send(view.get(), QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton);
    send(view.get(), QEvent::MouseMove, {1700, 900}, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while ((view->isDimmingFadeRunning() || view->selectionPainter().dimmingOpacity() < 0.5) &&
           waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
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
    SteppedScheduler scheduler;
    SelectionOverlayView view(nullptr, systemCursor(), scheduler);
    view.resize(kWidth, kHeight);
    view.setScreenshot(frozenScreen());
    view.show();
    send(&view, QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton);
    send(&view, QEvent::MouseMove, {1700, 900}, Qt::LeftButton);
    for (int i = 0; i < Fade::steps / 2; ++i)
        for (auto* timer : scheduler.timers)
            if (timer->active)
                timer->fn();
    QApplication::processEvents();
    if (view.devicePixelRatioF() != kScale || view.selectionPainter().dimmingOpacity() <= 0 ||
        view.selectionPainter().dimmingOpacity() >= SelectionPainter::fullDimming)
        state.SkipWithError("not halfway through the fade at scale 2");
    for (auto _ : state)
        view.repaint();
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
        send(view.get(), QEvent::MouseMove, out ? QPointF(1706, 895) : QPointF(1700, 900),
             Qt::LeftButton);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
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
