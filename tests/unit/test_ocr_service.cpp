// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Log.h"
#include "text/EngineOCRService.h"
#include "text/tesseract/TesseractEngine.h"

#include "support/CapturedLines.h"
#include "support/ManualScheduler.h"
#include "support/QtPrinters.h"
#include "support/TextFixtures.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSemaphore>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>

using namespace karvo;
using karvo::test::CapturedLines;
using karvo::test::drawText;
using karvo::test::FixtureLine;
using karvo::test::ManualScheduler;

namespace {

// An engine that answers from a script and counts how many exist at once.
struct EngineScript {
    // Called on pool threads, so a test sets it before the first call and guards whatever it
    // shares with it.
    std::function<EngineResult(const QImage&)> answer;
    // Atomic because engines can be made and used off the main thread while the test reads the
    // counts.
    std::atomic<int> alive{0};
    std::atomic<int> made{0};
};

// Keeps a reference to the script, which therefore has to outlive the engine. The tests ensure
// this by declaring the script before the service.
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

// Builds a line with one box for each character and an empty box for a space, which is where the
// service splits words. Boxes are 0.02 wide and 1/50 apart, so letters of a word touch: in "second
// line" the l has index 7 and starts at 0.14.
EngineLine wordLine(const QString& text, double y) {
    EngineLine l;
    l.text = text;
    for (qsizetype i = 0; i < text.size(); ++i)
        l.unitBoxes.append(text[i] == u' ' ? QRectF()
                                           : QRectF(static_cast<double>(i) / 50.0, y, 0.02, 0.1));
    return l;
}

// A failed recognition must still deliver one result, an empty list, so a future without any is an
// error here. Has to be called on the main thread, whose events it processes.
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

// The engine lists the lower line first; the words come out as a person reads them.
TEST(EngineOCRServiceTest, WordsOfEveryLineFromTheTopLine) {
    EngineScript script;
    script.answer = [](const QImage&) {
        EngineResult r;
        // Heights count from the bottom, so the line at 0.8 is the upper one and has to come out
        // first.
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
    EXPECT_EQ(texts, (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                  QStringLiteral("line")}));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(EngineOCRServiceTest, FailuresGiveTheEmptyListAndOnlyTheEngineFailureIsLogged) {
    EngineScript script;
    script.answer = [](const QImage&) {
        EngineResult r;
        // The result carries a line as well as a failure, to show that the failure wins and the
        // line is dropped.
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
    // The script fails at every call, so a second run would have added a second line. The
    // unchanged count shows that the engine was not asked.
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(script.made, 1);
}

TEST(EngineOCRServiceTest, OverlappingCallsEachHaveAnEngineOfTheirOwn) {
    EngineScript script;
    QSemaphore entered;
    QSemaphore release;
    script.answer = [&](const QImage& image) {
        // Reports that an engine has been entered, then holds it there until the test lets it go
        // on.
        entered.release();
        release.acquire();
        EngineResult r;
        // The image as the engine sees it, with a margin: only which of the two it was counts.
        r.lines = {
            wordLine(image.width() > 40 ? QStringLiteral("wide") : QStringLiteral("narrow"), 0.5)};
        return r;
    };
    QThreadPool pool;
    // Two threads are needed: with one, the second call would wait for the first, and the test
    // would wait for both without end.
    pool.setMaxThreadCount(2);
    ManualScheduler clock;
    EngineOCRService service(scripted(script), clock, &pool);
    QImage narrow(11, 5, QImage::Format_RGB32);
    // Widths 11 and 44 lie on either side of the 40 that the script tests for. The margin makes
    // both larger, so the narrow one needs room below the limit.
    QImage wide(44, 5, QImage::Format_RGB32);
    narrow.fill(Qt::white);
    wide.fill(Qt::white);
    QFuture<TextRegions> a = service.recognizeText(narrow);
    QFuture<TextRegions> b = service.recognizeText(wide);
    // Both are inside an engine at the same time.
    entered.acquire(2);
    // Counted while both calls are held, so neither engine could have been lent to the other call.
    EXPECT_EQ(service.engineCount(), 2);
    release.release(2);
    EXPECT_EQ(finished(a).value(0).text, QStringLiteral("narrow"));
    EXPECT_EQ(finished(b).value(0).text, QStringLiteral("wide"));
    // The next call reuses an idle engine.
    release.release();
    // One permit was given in advance, so this call passes straight through. Both engines are idle
    // by now, as finished() has processed the ends of the earlier calls.
    finished(service.recognizeText(wide));
    EXPECT_EQ(script.made, 2);
}

// An abandoned capture's recognition went on to the end, holding the cores the next capture
// needed: a call asked to stop stops before the next piece of its image.
TEST(EngineOCRServiceTest, ACallAskedToStopStopsBetweenThePiecesOfItsImage) {
    EngineScript script;
    QSemaphore entered;
    QSemaphore release;
    std::atomic<int> pieces{0};
    script.answer = [&](const QImage&) {
        ++pieces;
        entered.release();
        release.acquire();
        return EngineResult{};
    };
    // One worker: the pieces run one after another.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    ManualScheduler clock;
    EngineOCRService service(scripted(script), clock, &pool);
    const QImage lines = drawText(QSize(300, 200), 1.0,
                                  {{QStringLiteral("one line"), QPointF(10, 30)},
                                   {QStringLiteral("another line"), QPointF(10, 90)},
                                   {QStringLiteral("a third line"), QPointF(10, 150)}})
                             .image;
    std::stop_source stop;
    QFuture<TextRegions> future = service.recognizeText(lines, stop.get_token());
    entered.acquire();
    stop.request_stop();
    release.release(10);
    finished(future);
    EXPECT_EQ(pieces, 1);

    // Not cancelled, every piece is read.
    pieces = 0;
    finished(service.recognizeText(lines));
    EXPECT_EQ(pieces, 3);
}

TEST(EngineOCRServiceTest, EnginesLoadAtTheFirstCallAndGoAfterAMinuteWithoutOne) {
    EngineScript script;
    script.answer = [](const QImage&) { return EngineResult{}; };
    ManualScheduler clock;
    EngineOCRService service(scripted(script), clock);
    // Creating the service makes no engine; a program that never reads text does not pay for one.
    EXPECT_EQ(script.made, 0);
    finished(service.recognizeText(blank()));
    EXPECT_EQ(script.alive, 1);
    clock.advance(30'000);
    finished(service.recognizeText(blank())); // a call meanwhile starts the minute again
    clock.advance(30'000);
    EXPECT_EQ(script.alive, 1);
    // The second call came at 30 s, and the clock already stands at 60 s, a full minute after the
    // first. This step leads to 59,999 ms after the second call, and only the next millisecond
    // completes its minute.
    clock.advance(29'999);
    EXPECT_EQ(script.alive, 1);
    clock.advance(1);
    // The engine is really destroyed, not just dropped from the service's count.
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
    // Declared before the service, which is built with it and must not outlive it.
    ManualScheduler clock;
    EngineOCRService service{tesseractEngineFactory(QLocale(QStringLiteral("en_US"))), clock};
};

// The recognized word lies on the drawn one: across, their boxes overlap by most of their
// width; upwards, the recognized box (the height of its line) holds the drawn one's centre.
bool liesOn(const QRectF& recognized, const QRectF& drawn) {
    // Negative when the boxes do not overlap at all. Measuring against the wider box rejects both
    // a box that is too long and one that is too short: for 0.10..0.20 and 0.11..0.21, 0.09 is
    // shared and 0.08 needed.
    const double common =
        std::min(recognized.right(), drawn.right()) - std::max(recognized.left(), drawn.left());
    const bool across = common > 0.8 * std::max(recognized.width(), drawn.width());
    const double centre = drawn.center().y();
    // The limit on the height keeps a box that covers several lines from passing just because it
    // holds the centre.
    return across && centre > recognized.top() && centre < recognized.bottom() &&
           recognized.height() < 2.5 * drawn.height();
}

TEST_F(TesseractServiceTest, BoxesLandOnTheDrawnWordsAtScaleOneAndTwo) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const auto fixture = drawText(QSize(360, 90), scale,
                                      {{QStringLiteral("Recognize these words"), QPointF(12, 30)},
                                       {QStringLiteral("and their boxes too"), QPointF(40, 70)}},
                                      16);
        const TextRegions words = finished(service.recognizeText(fixture.image));
        // Stops here on a different count, since the loop uses one index for both lists.
        ASSERT_EQ(words.size(), fixture.words.size());
        for (qsizetype i = 0; i < words.size(); ++i) {
            SCOPED_TRACE(fixture.words[i].toStdString());
            EXPECT_EQ(words[i].text, fixture.words[i]);
            EXPECT_TRUE(liesOn(words[i].boundingBox, fixture.wordBoxes[i]))
                << words[i].boundingBox.x() << " " << words[i].boundingBox.y() << " "
                << fixture.wordBoxes[i].x() << " " << fixture.wordBoxes[i].y();
        }
    }
}

TEST_F(TesseractServiceTest, RepeatedWordsGetTheirOwnBoxes) {
    const auto fixture =
        drawText(QSize(360, 50), 1.0,
                 {{QStringLiteral("copy the file and copy the folder"), QPointF(10, 30)}});
    const TextRegions words = finished(service.recognizeText(fixture.image));
    // The words are copy, the, file, and, copy, the, folder, so the repeated ones have indexes 4
    // and 5. Their boxes must lie to the right of the word before; a search by text alone would
    // find the first copy again.
    ASSERT_EQ(words.size(), 7);
    EXPECT_EQ(words[0].text, QStringLiteral("copy"));
    EXPECT_EQ(words[4].text, QStringLiteral("copy"));
    EXPECT_GT(words[4].boundingBox.left(), words[3].boundingBox.right());
    EXPECT_GT(words[5].boundingBox.left(), words[4].boundingBox.right());
}

// A dark sidebar beside a light page: each read as a block of its own, the sidebar first,
// although its line lies lower than the page's first one.
TEST_F(TesseractServiceTest, ADarkBlockBesideALightOneIsReadOnItsOwn) {
    auto fixture = drawText(QSize(460, 110), 1.0, {{QStringLiteral("Settings"), QPointF(14, 60)}},
                            16, QColor(230, 230, 230), QColor(43, 43, 43));
    QPainter p(&fixture.image);
    // Covers the dark picture from x = 150 on. The sidebar's baseline at 60 lies between the
    // page's at 40 and 80, so reading by height alone would put Settings in the middle of the
    // sentence.
    p.fillRect(QRectF(150, 0, 310, 110), Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    p.drawText(QPointF(170, 40), QStringLiteral("Choose where captures"));
    p.drawText(QPointF(170, 80), QStringLiteral("are saved"));
    // Painting has to be finished before the image is handed over.
    p.end();
    QStringList texts;
    for (const TextRegion& w : finished(service.recognizeText(fixture.image)))
        texts.append(w.text);
    EXPECT_EQ(texts.join(u' '), QStringLiteral("Settings Choose where captures are saved"));
}

// An editor: the line numbers have a gutter of their own and are read with their code, row by
// row, not as a column before it.
TEST_F(TesseractServiceTest, LineNumbersAreReadWithTheirLines) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto fixture = drawText(QSize(360, 100), scale,
                                {{QStringLiteral("open the file"), QPointF(60, 25)},
                                 {QStringLiteral("read every line"), QPointF(60, 50)},
                                 {QStringLiteral("close it again"), QPointF(60, 75)}});
        QPainter p(&fixture.image);
        // The grey strip ends at 44 and the code starts at 60, so the numbers look like a column
        // of their own. They share the baselines 25, 50 and 75 with the code, which is what ties
        // each to its row.
        p.fillRect(QRectF(0, 0, 44, 100), QColor(236, 236, 236));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        p.setFont(font);
        p.setPen(QColor(120, 120, 120));
        for (int i = 0; i < 3; ++i)
            p.drawText(QPointF(12, 25 + 25 * i), QString::number(10 + i));
        p.end();
        QStringList texts;
        for (const TextRegion& w : finished(service.recognizeText(fixture.image)))
            texts.append(w.text);
        EXPECT_EQ(texts.join(u' '),
                  QStringLiteral("10 open the file 11 read every line 12 close it again"));
    }
}

TEST_F(TesseractServiceTest, AnImageWithoutTextGivesNothingAndLogsNothing) {
    CapturedLines log;
    QImage empty(300, 120, QImage::Format_RGB32);
    empty.fill(QColor(0xf4, 0xf4, 0xf4));
    // Finding no text is a normal result, not a failure, so nothing may be printed.
    EXPECT_TRUE(finished(service.recognizeText(empty)).isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(TesseractEngineTest, MissingDataIsAFailureWithTheEnginesReason) {
    // Constructing the engine with a language that has no data does not fail by itself; the reason
    // arrives with the first recognition and names the language.
    TesseractEngine engine(QStringLiteral("zzz"), QStringLiteral("/nonexistent"));
    const EngineResult r = engine.recognize(blank());
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_TRUE(r.failure->contains(QStringLiteral("zzz")));
}

} // namespace
