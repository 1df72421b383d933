// The floating toolbar on a 3840x2160 overlay at scale 2 (1920x1080 points), on Qt's offscreen
// platform: building and placing it with its glass (the blur of the frozen pixels behind it
// included), one frame of a hover change (the button and its tooltip repainted), and a
// selection resize step, during which the toolbar is gone.
#include "editor/SelectionOverlayView.h"
#include "toolbar/SelectionToolbarView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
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

// Timers that tick only when told to: one call of tick() is one animation frame.
class SteppedScheduler final : public Scheduler {
public:
    void singleShot(int, QObject*, std::function<void()>) override {}
    std::unique_ptr<RepeatingTimer> repeating(int, QObject* context,
                                              std::function<void()> fn) override {
        auto timer = std::make_unique<Timer>();
        timer->fn = std::move(fn);
        timer->context = context;
        timers.push_back(timer.get());
        timer->list = &timers;
        return timer;
    }
    void tick() {
        const std::vector<Timer*> now = timers;
        for (Timer* t : now)
            if (t->active && t->context)
                t->fn();
    }
    struct Timer final : RepeatingTimer {
        ~Timer() override { std::erase(*list, this); }
        void stop() override { active = false; }
        bool isActive() const override { return active; }
        std::function<void()> fn;
        QPointer<QObject> context;
        std::vector<Timer*>* list = nullptr;
        bool active = true;
    };
    std::vector<Timer*> timers;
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

// A shown view with a finished selection, the veil at full strength and the toolbar under it.
std::unique_ptr<SelectionOverlayView> finishedView(Scheduler& scheduler) {
    auto view = std::make_unique<SelectionOverlayView>(nullptr, systemCursor(), scheduler);
    view->resize(kWidth, kHeight);
    view->setScreenshot(frozenScreen());
    view->show();
    send(view.get(), QEvent::MouseButtonPress, {600, 400}, Qt::LeftButton);
    send(view.get(), QEvent::MouseMove, {1300, 800}, Qt::LeftButton);
    send(view.get(), QEvent::MouseButtonRelease, {1300, 800}, Qt::NoButton);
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
    send(view.get(), QEvent::MouseButtonPress, {1300, 800}, Qt::LeftButton); // top-right corner
    QApplication::processEvents();
    if (view->toolbar())
        state.SkipWithError("the toolbar stayed during the resize");
    bool out = false;
    for (auto _ : state) {
        out = !out;
        send(view.get(), QEvent::MouseMove, out ? QPointF(1306, 795) : QPointF(1300, 800),
             Qt::LeftButton);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ResizeStepWithoutToolbar)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
