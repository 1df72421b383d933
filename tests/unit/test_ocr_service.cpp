#include "core/Log.h"
#include "text/EngineOCRService.h"
#include "text/TesseractEngine.h"

#include "support/ManualScheduler.h"
#include "support/QtPrinters.h"
#include "support/TextFixtures.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace karvo;
using karvo::test::drawText;
using karvo::test::FixtureLine;
using karvo::test::ManualScheduler;

namespace {

// Diagnostic lines of one test, from whichever thread wrote them.
class CapturedLines {
public:
    CapturedLines() {
        setLineSink([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    ~CapturedLines() { setLineSink({}); }
    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

// An engine that answers from a script and counts how many exist at once.
struct EngineScript {
    std::function<EngineResult(const QImage&)> answer;
    std::atomic<int> alive{0};
    std::atomic<int> made{0};
};

class ScriptedEngine final : public TextEngine {
public:
    explicit ScriptedEngine(EngineScript& script) : script_(script) {
        ++script_.alive;
        ++script_.made;
    }
    ~ScriptedEngine() override { --script_.alive; }
    EngineResult recognize(const QImage& image) override { return script_.answer(image); }

private:
    EngineScript& script_;
};

TextEngineFactory scripted(EngineScript& script) {
    return [&script] { return std::make_unique<ScriptedEngine>(script); };
}

EngineLine wordLine(const QString& text, double y) {
    EngineLine l;
    l.text = text;
    for (qsizetype i = 0; i < text.size(); ++i)
        l.unitBoxes.append(text[i] == u' ' ? QRectF() : QRectF(i / 50.0, y, 0.02, 0.1));
    return l;
}

TextRegions finished(QFuture<TextRegions> future) {
    future.waitForFinished();
    EXPECT_EQ(future.resultCount(), 1);
    // The call's end reaches the service through the event loop.
    QCoreApplication::processEvents();
    return future.resultCount() == 1 ? future.result() : TextRegions{};
}

QImage blank() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(EngineOCRServiceTest, WordsOfEveryLineInTheEnginesOrder) {
    EngineScript script;
    script.answer = [](const QImage&) {
        EngineResult r;
        r.lines = {wordLine(QStringLiteral("second line"), 0.2),
                   wordLine(QStringLiteral("first"), 0.8)};
        return r;
    };
    ManualScheduler clock;
    EngineOCRService service(scripted(script), clock);
    CapturedLines log;
    const TextRegions words = finished(service.recognizeText(blank()));
    QStringList texts;
    for (const TextRegion& w : words)
        texts.append(w.text);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("second"), QStringLiteral("line"),
                                  QStringLiteral("first")}));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(EngineOCRServiceTest, FailuresGiveTheEmptyListAndOnlyTheEngineFailureIsLogged) {
    EngineScript script;
    script.answer = [](const QImage&) {
        EngineResult r;
        r.lines = {wordLine(QStringLiteral("void"), 0.5)};
        r.failure = QStringLiteral("out of luck");
        return r;
    };
    ManualScheduler clock;
    EngineOCRService service(scripted(script), clock);
    CapturedLines log;
    EXPECT_TRUE(finished(service.recognizeText(blank())).isEmpty());
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("OCR failed: out of luck")});
    // An image without pixels never reaches the engine and logs nothing.
    EXPECT_TRUE(finished(service.recognizeText(QImage())).isEmpty());
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(script.made, 1);
}

TEST(EngineOCRServiceTest, OverlappingCallsEachHaveAnEngineOfTheirOwn) {
    EngineScript script;
    QSemaphore entered;
    QSemaphore release;
    script.answer = [&](const QImage& image) {
        entered.release();
        release.acquire();
        EngineResult r;
        r.lines = {wordLine(QString::number(image.width()), 0.5)};
        return r;
    };
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    ManualScheduler clock;
    EngineOCRService service(scripted(script), clock, &pool);
    QFuture<TextRegions> a = service.recognizeText(QImage(11, 5, QImage::Format_RGB32));
    QFuture<TextRegions> b = service.recognizeText(QImage(22, 5, QImage::Format_RGB32));
    // Both are inside an engine at the same time.
    entered.acquire(2);
    EXPECT_EQ(service.engineCount(), 2);
    release.release(2);
    EXPECT_EQ(finished(a).value(0).text, QStringLiteral("11"));
    EXPECT_EQ(finished(b).value(0).text, QStringLiteral("22"));
    // The next call reuses an idle engine.
    release.release();
    finished(service.recognizeText(QImage(33, 5, QImage::Format_RGB32)));
    EXPECT_EQ(script.made, 2);
}

TEST(EngineOCRServiceTest, EnginesLoadAtTheFirstCallAndGoAfterAMinuteWithoutOne) {
    EngineScript script;
    script.answer = [](const QImage&) { return EngineResult{}; };
    ManualScheduler clock;
    EngineOCRService service(scripted(script), clock);
    EXPECT_EQ(script.made, 0);
    finished(service.recognizeText(blank()));
    EXPECT_EQ(script.alive, 1);
    clock.advance(30'000);
    finished(service.recognizeText(blank())); // a call meanwhile starts the minute again
    clock.advance(30'000);
    EXPECT_EQ(script.alive, 1);
    clock.advance(29'999);
    EXPECT_EQ(script.alive, 1);
    clock.advance(1);
    EXPECT_EQ(script.alive, 0);
    EXPECT_EQ(service.engineCount(), 0);
    // Needed again: loaded again.
    finished(service.recognizeText(blank()));
    EXPECT_EQ(script.alive, 1);
    EXPECT_EQ(script.made, 2);
}

// The real engine on text drawn with Qt.
class TesseractServiceTest : public ::testing::Test {
protected:
    ManualScheduler clock;
    EngineOCRService service{tesseractEngineFactory(QLocale(QStringLiteral("en_US"))), clock};
};

// The recognized word lies on the drawn one: their boxes overlap by most of their area.
double overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    const double area = common.width() * common.height();
    return area / std::max(a.width() * a.height(), b.width() * b.height());
}

TEST_F(TesseractServiceTest, BoxesLandOnTheDrawnWordsAtScaleOneAndTwo) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const auto fixture = drawText(QSize(360, 90), scale,
                                      {{QStringLiteral("Recognize these words"), QPointF(12, 30)},
                                       {QStringLiteral("and their boxes too"), QPointF(40, 70)}},
                                      16);
        const TextRegions words = finished(service.recognizeText(fixture.image));
        ASSERT_EQ(words.size(), fixture.words.size());
        for (qsizetype i = 0; i < words.size(); ++i) {
            SCOPED_TRACE(fixture.words[i].toStdString());
            EXPECT_EQ(words[i].text, fixture.words[i]);
            EXPECT_GT(overlap(words[i].boundingBox, fixture.wordBoxes[i]), 0.7);
        }
    }
}

TEST_F(TesseractServiceTest, RepeatedWordsGetTheirOwnBoxes) {
    const auto fixture =
        drawText(QSize(360, 50), 1.0,
                 {{QStringLiteral("copy the file and copy the folder"), QPointF(10, 30)}});
    const TextRegions words = finished(service.recognizeText(fixture.image));
    ASSERT_EQ(words.size(), 7);
    EXPECT_EQ(words[0].text, QStringLiteral("copy"));
    EXPECT_EQ(words[4].text, QStringLiteral("copy"));
    EXPECT_GT(words[4].boundingBox.left(), words[3].boundingBox.right());
    EXPECT_GT(words[5].boundingBox.left(), words[4].boundingBox.right());
}

TEST_F(TesseractServiceTest, AnImageWithoutTextGivesNothingAndLogsNothing) {
    CapturedLines log;
    QImage empty(300, 120, QImage::Format_RGB32);
    empty.fill(QColor(0xf4, 0xf4, 0xf4));
    EXPECT_TRUE(finished(service.recognizeText(empty)).isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(TesseractEngineTest, MissingDataIsAFailureWithTheEnginesReason) {
    TesseractEngine engine(QStringLiteral("zzz"), QStringLiteral("/nonexistent"));
    const EngineResult r = engine.recognize(blank());
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_TRUE(r.failure->contains(QStringLiteral("zzz")));
}

} // namespace
