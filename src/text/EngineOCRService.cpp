#include "text/EngineOCRService.h"

#include "core/Log.h"
#include "text/ScreenLayout.h"
#include "text/ScreenPreprocess.h"
#include "text/WordSearch.h"

#include <QtConcurrent>

#include <atomic>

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

void EngineOCRService::spread(int count, const std::function<void(int)>& step) {
    // Idle workers help; this thread works too, so that a full pool never waits on itself.
    std::atomic<int> next{0};
    std::mutex m;
    std::condition_variable done;
    int helping = 0;
    auto work = [&] {
        for (int i = next++; i < count; i = next++)
            step(i);
    };
    for (int h = 1; h < count; ++h) {
        {
            std::lock_guard lock(m);
            ++helping;
        }
        const bool started = pool_->tryStart([&] {
            work();
            std::lock_guard lock(m);
            --helping;
            done.notify_all();
        });
        if (!started) {
            std::lock_guard lock(m);
            --helping;
            break;
        }
    }
    work();
    std::unique_lock lock(m);
    done.wait(lock, [&] { return helping == 0; });
}

TextRegions EngineOCRService::recognizeOnWorker(const QImage& image) {
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    gray.setDevicePixelRatio(1);
    const QList<QRect> blocks = backgroundBlocks(gray);
    const double width = gray.width();
    QList<EngineResult> results(blocks.size());
    // Each block on a worker of its own, each with its own engine.
    spread(static_cast<int>(blocks.size()), [&](int i) {
        const QRect& block = blocks[i];
        const PreparedImage prepared = prepareForRecognition(gray.copy(block));
        EngineResult result =
            withEngine([&prepared](TextEngine& e) { return e.recognize(prepared.gray); });
        mapToSource(result, prepared);
        // Blocks span the whole height: only the horizontal place changes.
        for (EngineLine& line : result.lines) {
            for (QRectF& box : line.unitBoxes) {
                if (!box.isNull())
                    box = QRectF((block.x() + box.x() * block.width()) / width, box.y(),
                                 box.width() * block.width() / width, box.height());
            }
        }
        result.lines = rowsInReadingOrder(std::move(result.lines));
        results[i] = std::move(result);
    });
    QList<EngineLine> lines;
    for (const EngineResult& result : results) {
        if (result.failure) {
            printLine(QStringLiteral("OCR failed: ") + *result.failure);
            return {};
        }
        lines.append(result.lines);
    }
    return wordsOfLines(lines);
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
