// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WorkInFlight.h"
#include "platform/Scheduler.h"
#include "text/OCRService.h"
#include "text/TextEngine.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace karvo {

// OCRService over a recognition engine. Each call runs on the thread pool with an engine of
// its own, so calls may overlap; engines are made at the first call that finds none free,
// kept for the next ones and released 60 seconds after the last call ends, so that the
// resident instance does not keep the models while nobody reads text.
class EngineOCRService final : public QObject, public OCRService {
    Q_OBJECT
public:
    static constexpr int kIdleReleaseMs = 60'000;

    EngineOCRService(TextEngineFactory makeEngine, Scheduler& scheduler,
                     QThreadPool* pool = QThreadPool::globalInstance(), QObject* parent = nullptr);
    // Waits for the calls still running.
    ~EngineOCRService() override;

    using OCRService::recognizeText;
    QFuture<TextRegions> recognizeText(const QImage& image, std::stop_token stop) override;

    // Engines alive now, busy or idle.
    int engineCount() const;
    // Lets the idle engines go now, unless a recognition is under way: true when no engine is
    // left, so that their module may be unloaded. Main thread.
    bool releaseEngines();

    // Runs `work` with an engine taken from the idle ones or made for it; for the callers'
    // own parallel steps inside one recognition. Thread-safe.
    EngineResult withEngine(const std::function<EngineResult(TextEngine&)>& work);

private:
    // Stops between pieces once a stop is asked for; what it returns then is of no use.
    TextRegions recognizeOnWorker(const QImage& image, const std::stop_token& stop);
    // Runs step(0) … step(count − 1) on this thread and on the workers that are free.
    void spread(int count, const std::function<void(int)>& step);
    void callEnded();

    TextEngineFactory makeEngine_;
    Scheduler& scheduler_;
    QThreadPool* pool_;

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<TextEngine>> freeEngines_;
    int engines_ = 0;
    WorkInFlight calls_; // on the pool

    // Main thread only.
    int open_ = 0; // calls not yet ended
    std::uint64_t lastCall_ = 0;
};

} // namespace karvo
