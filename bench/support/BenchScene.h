// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the editor and toolbar benches share: a frozen 3840x2160 screen shown at scale 2
// (1920x1080 points) on Qt's offscreen platform, the view on it, pointer input in the view's
// points and timers that tick only when told to.
#include "editor/SelectionOverlayView.h"
#include "platform/Scheduler.h"

#include <QEvent>
#include <QImage>
#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

namespace karvo::bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kScale = 2.0;

// A 3840x2160 pattern at device pixel ratio 2, no two neighbouring pixels alike.
QImage frozenScreen();

// Timers that tick only when told to: one call of tick() is one animation frame.
class SteppedScheduler final : public Scheduler {
public:
    void singleShot(int milliseconds, QObject* context, std::function<void()> fn) override;
    std::unique_ptr<RepeatingTimer> repeating(int milliseconds, QObject* context,
                                              std::function<void()> fn) override;
    // Runs every timer that is active and whose context lives.
    void tick();

private:
    struct Timer;
    std::vector<Timer*> timers_;
};

// A shown view of the frozen screen, on the program's timers or on `scheduler`'s.
std::unique_ptr<SelectionOverlayView> shownView();
std::unique_ptr<SelectionOverlayView> shownView(Scheduler& scheduler);

// A pointer event at a point of the view (origin lower left, y up), the left button held as
// in a drag, released at the release.
void send(QWidget* view, QEvent::Type type, QPointF viewPoint);
void dragPointer(QWidget* view, QPointF from, QPointF to);
void key(QWidget* view, int key);

// On the program's timers: until the veil's fade-in is over (2 s at most).
void waitForVeil(const SelectionOverlayView& view);

// Runs the benchmarks of the program on an offscreen screen at scale 2: the body of main().
int runBenchmarks(int argc, char** argv);

} // namespace karvo::bench
