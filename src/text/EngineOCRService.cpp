// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/EngineOCRService.h"

#include "core/Log.h"
#include "text/ScreenLayout.h"
#include "text/ScreenPreprocess.h"
#include "text/WordSearch.h"

#include <QtConcurrent>

#include <atomic>
#include <condition_variable>

namespace karvo {

EngineOCRService::EngineOCRService(TextEngineFactory makeEngine, Scheduler& scheduler,
                                   QThreadPool* pool, QObject* parent)
    : QObject(parent), makeEngine_(std::move(makeEngine)), scheduler_(scheduler), pool_(pool) {}

EngineOCRService::~EngineOCRService() {
    calls_.waitUntilDone();
}

int EngineOCRService::engineCount() const {
    std::lock_guard lock(mutex_);
    return engines_;
}

bool EngineOCRService::releaseEngines() {
    // A call not yet ended may still take an engine for its next piece.
    if (open_ > 0 || !calls_.isIdle())
        return false;
    std::vector<std::unique_ptr<TextEngine>> released;
    std::lock_guard lock(mutex_);
    released.swap(freeEngines_);
    engines_ -= static_cast<int>(released.size());
    return engines_ == 0;
}

QFuture<TextRegions> EngineOCRService::recognizeText(const QImage& image, std::stop_token stop) {
    if (image.isNull())
        return QtFuture::makeReadyFuture(TextRegions{});
    ++open_;
    ++lastCall_;
    return QtConcurrent::run(pool_, [this, image, stop = std::move(stop), token = calls_.token()] {
        // A stop asked for ends the work between two pieces of the image: a recognition
        // nobody reads must not hold the cores.
        TextRegions words = recognizeOnWorker(image, stop);
        // Posted before the result is published; dropped by Qt should this be gone by then,
        // which the destructor's wait rules out.
        QMetaObject::invokeMethod(this, &EngineOCRService::callEnded, Qt::QueuedConnection);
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

TextRegions EngineOCRService::recognizeOnWorker(const QImage& image, const std::stop_token& stop) {
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    gray.setDevicePixelRatio(1);
    // One job per piece of a row; the pieces of a row are neighbours in the list.
    struct Job {
        QRect crop;
        bool layout = false; // the engine finds the lines itself
        int lineHeight = 0;
        qsizetype block = -1, row = -1;
    };
    std::vector<Job> jobs;
    const QList<TextBlock> blocks = textBlocks(gray);
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        const int lineHeight = medianLineHeight(blocks[b]);
        for (qsizetype r = 0; r < blocks[b].rows.size(); ++r) {
            const TextRow& row = blocks[b].rows[r];
            // A little room around the ink for its faint edges; the rows above and below
            // are at least one blank row away.
            for (const QRect& piece : row.pieces)
                jobs.push_back({piece.adjusted(-2, -1, 2, 1).intersected(gray.rect()),
                                row.needsLayout, row.needsLayout ? 0 : lineHeight, b, r});
        }
    }
    // Nothing stands out from the background: the engine's own analysis has a look, which
    // is quick on a flat image.
    if (jobs.empty())
        jobs.push_back({gray.rect(), true});
    std::vector<EngineResult> results(jobs.size());
    spread(static_cast<int>(jobs.size()), [&](int i) {
        if (stop.stop_requested())
            return;
        const Job& job = jobs[static_cast<size_t>(i)];
        const PreparedImage prepared = prepareForRecognition(gray.copy(job.crop), job.lineHeight);
        EngineResult result = withEngine([&](TextEngine& e) {
            return job.layout ? e.recognize(prepared.gray) : e.recognizeLine(prepared.gray);
        });
        mapToSource(result, prepared);
        mapFromCrop(result, job.crop, gray.size());
        results[static_cast<size_t>(i)] = std::move(result);
    });
    if (stop.stop_requested())
        return {};
    for (const EngineResult& result : results) {
        if (result.failure) {
            printLine(QStringLiteral("OCR failed: ") + *result.failure);
            return {};
        }
    }
    // Reading order: block by block, row by row, the pieces of a row left to right.
    QList<EngineLine> lines;
    for (size_t i = 0; i < jobs.size();) {
        size_t end = i + 1;
        while (end < jobs.size() && jobs[end].block == jobs[i].block &&
               jobs[end].row == jobs[i].row)
            ++end;
        QList<EngineLine> row;
        for (size_t k = i; k < end; ++k)
            row.append(results[k].lines);
        if (jobs[i].layout)
            lines.append(rowsInReadingOrder(std::move(row)));
        else if (!row.isEmpty())
            lines.append(oneRow(std::move(row)));
        i = end;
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
