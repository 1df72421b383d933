#include "text/EngineOCRService.h"

#include "core/Log.h"
#include "text/WordSearch.h"

#include <QtConcurrent>

namespace karvo {

EngineOCRService::EngineOCRService(TextEngineFactory makeEngine, Scheduler& scheduler,
                                   QThreadPool* pool, QObject* parent)
    : QObject(parent), makeEngine_(std::move(makeEngine)), scheduler_(scheduler), pool_(pool) {}

EngineOCRService::~EngineOCRService() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
}

int EngineOCRService::engineCount() const {
    std::lock_guard lock(mutex_);
    return engines_;
}

QFuture<TextRegions> EngineOCRService::recognizeText(const QImage& image) {
    if (image.isNull())
        return QtFuture::makeReadyFuture(TextRegions{});
    ++open_;
    ++lastCall_;
    {
        std::lock_guard lock(mutex_);
        ++running_;
    }
    return QtConcurrent::run(pool_, [this, image] {
        TextRegions words = recognizeOnWorker(image);
        // Posted before the result is published; dropped by Qt should this be gone by then,
        // which the destructor's wait rules out.
        QMetaObject::invokeMethod(this, &EngineOCRService::callEnded, Qt::QueuedConnection);
        std::lock_guard lock(mutex_);
        --running_;
        idle_.notify_all();
        return words;
    });
}

EngineResult EngineOCRService::withEngine(const std::function<EngineResult(TextEngine&)>& work) {
    std::unique_ptr<TextEngine> engine;
    {
        std::lock_guard lock(mutex_);
        if (!freeEngines_.empty()) {
            engine = std::move(freeEngines_.back());
            freeEngines_.pop_back();
        }
    }
    if (!engine) {
        // Loading takes a while; other workers go on meanwhile.
        engine = makeEngine_();
        if (!engine) {
            EngineResult none;
            none.failure = QStringLiteral("no recognition engine");
            return none;
        }
        std::lock_guard lock(mutex_);
        ++engines_;
    }
    EngineResult result = work(*engine);
    std::lock_guard lock(mutex_);
    freeEngines_.push_back(std::move(engine));
    return result;
}

TextRegions EngineOCRService::recognizeOnWorker(const QImage& image) {
    const EngineResult result = withEngine([&image](TextEngine& e) { return e.recognize(image); });
    if (result.failure) {
        printLine(QStringLiteral("OCR failed: ") + *result.failure);
        return {};
    }
    return wordsOfLines(result.lines);
}

void EngineOCRService::callEnded() {
    --open_;
    const std::uint64_t call = lastCall_;
    scheduler_.singleShot(kIdleReleaseMs, this, [this, call] {
        if (call != lastCall_ || open_ > 0)
            return;
        std::vector<std::unique_ptr<TextEngine>> released;
        {
            std::lock_guard lock(mutex_);
            released.swap(freeEngines_);
            engines_ -= static_cast<int>(released.size());
        }
    });
}

} // namespace karvo
