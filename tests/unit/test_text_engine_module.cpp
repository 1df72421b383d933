// The recognizer as the program uses it: a module loaded at the first recognition.
#include "core/Log.h"
#include "text/EngineOCRService.h"
#include "text/TextEngineModule.h"

#include "support/CapturedLines.h"
#include "support/ManualScheduler.h"
#include "support/QtPrinters.h"
#include "support/TextFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <future>
#include <memory>

using namespace karvo;
using karvo::test::CapturedLines;
using karvo::test::drawText;
using karvo::test::ManualScheduler;

namespace {

karvo::test::TextFixture twoWords() {
    return drawText(QSize(240, 60), 1.0, {{QStringLiteral("Loaded lazily"), QPointF(10, 36)}}, 18);
}

QString recognized(const TextEngineFactory& factory, const QImage& image) {
    ManualScheduler clock;
    EngineOCRService service(factory, clock);
    QFuture<TextRegions> future = service.recognizeText(image);
    future.waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(future.resultCount(), 1);
    QStringList words;
    if (future.resultCount() == 1) {
        for (const TextRegion& w : future.result())
            words.append(w.text);
    }
    return words.join(u' ');
}

// A shared library that is surely there and surely no recognition module: Qt's own.
QString qtCorePath() {
    Dl_info info{};
    EXPECT_NE(::dladdr(reinterpret_cast<const void*>(&qVersion), &info), 0);
    return QFile::decodeName(info.dli_fname);
}

TEST(TextEngineModuleTest, TheBuiltModuleRecognizes) {
    CapturedLines log;
    EXPECT_EQ(
        recognized(moduleEngineFactory(QStringLiteral(KARVO_TEXT_MODULE), QStringLiteral("eng")),
                   twoWords().image),
        QStringLiteral("Loaded lazily"));
    EXPECT_EQ(log.lines(), QStringList());
}

// Whatever is wrong with the module, recognition says why and gives nothing; the process lives.
TEST(TextEngineModuleTest, AModuleThatCannotServeFailsEveryRecognitionWithTheReason) {
    QTemporaryDir dir;
    const QString bogus = dir.filePath(QStringLiteral("libkarvo-tesseract.so"));
    {
        QFile file(bogus);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object\n");
    }
    const struct {
        const char* name;
        QString path;
        QString reason;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("absent.so")),
         QStringLiteral("the recognition module %1 is missing")
             .arg(dir.filePath(QStringLiteral("absent.so")))},
        {"no path (the program not found)", QString(),
         QStringLiteral("the recognition module is missing")},
        {"not a shared object", bogus, QStringLiteral("cannot load the recognition module: ")},
        {"a library without the entry points", qtCorePath(),
         qtCorePath() + QStringLiteral(" is not a Karvo recognition module")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedLines log;
        const TextEngineFactory factory = moduleEngineFactory(c.path, QStringLiteral("eng"));
        // Twice: a failed load is tried again, and fails the same way.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(recognized(factory, twoWords().image), QString());
            ASSERT_EQ(log.lines().size(), round + 1);
            EXPECT_TRUE(log.lines()[round].startsWith(QStringLiteral("OCR failed: ") + c.reason))
                << log.lines()[round].toStdString();
        }
    }
}

bool moduleMapped() {
    void* handle = ::dlopen(KARVO_TEXT_MODULE, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

// Holds its recognitions until the test opens the gate.
class GatedEngine final : public TextEngine {
public:
    GatedEngine(std::unique_ptr<TextEngine> engine, std::shared_future<void> gate)
        : engine_(std::move(engine)), gate_(std::move(gate)) {}
    EngineResult recognize(const QImage& image) override {
        gate_.wait();
        return engine_->recognize(image);
    }
    EngineResult recognizeLine(const QImage& image) override {
        gate_.wait();
        return engine_->recognizeLine(image);
    }

private:
    std::unique_ptr<TextEngine> engine_;
    std::shared_future<void> gate_;
};

// The idle release lets the module go, never under a recognition, and the next recognition
// loads it again.
TEST(TextEngineModuleTest, TheModuleGoesWhenNoRecognitionNeedsItAndComesBackForTheNext) {
    ASSERT_FALSE(moduleMapped()) << "loaded by an earlier test";
    TextModule module(QStringLiteral(KARVO_TEXT_MODULE), QStringLiteral("eng"));
    EXPECT_TRUE(module.unload()) << "nothing loaded, nothing to keep";
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    const TextEngineFactory inner = module.engineFactory();
    ManualScheduler clock;
    EngineOCRService service([&] { return std::make_unique<GatedEngine>(inner(), gate); }, clock);

    QFuture<TextRegions> running = service.recognizeText(twoWords().image);
    // The engine is made before the gate: the module is in while the recognition waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return module.isLoaded(); }, 30000));
    EXPECT_FALSE(service.releaseEngines()) << "released under a recognition";
    EXPECT_FALSE(module.unload()) << "unloaded under a recognition";
    EXPECT_TRUE(moduleMapped());
    open.set_value();
    running.waitForFinished();
    ASSERT_EQ(running.resultCount(), 1);
    EXPECT_EQ(running.result().size(), 2);
    QCoreApplication::processEvents(); // the call's end reaches the main thread

    EXPECT_FALSE(module.unload()) << "its idle engine is alive";
    EXPECT_TRUE(service.releaseEngines());
    EXPECT_EQ(service.engineCount(), 0);
    EXPECT_TRUE(module.unload());
    EXPECT_FALSE(module.isLoaded());
    EXPECT_FALSE(moduleMapped()) << "still mapped after the unload";

    QFuture<TextRegions> again = service.recognizeText(twoWords().image);
    again.waitForFinished();
    ASSERT_EQ(again.resultCount(), 1);
    EXPECT_EQ(again.result().size(), 2) << "the module did not come back";
    EXPECT_TRUE(moduleMapped());
    QCoreApplication::processEvents();
    EXPECT_TRUE(service.releaseEngines());
    EXPECT_TRUE(module.unload());
}

// Whether the heap holds less than 1 MB more once the module's engine has read a line and gone
// and the module was unloaded, than before it was loaded (glibc's count of bytes in use).
[[maybe_unused]] int heldAfterTheLastEngine() {
    const auto inUse = [] { return static_cast<long>(mallinfo2().uordblks); };
    const karvo::test::TextFixture text = twoWords();
    TextModule module(QStringLiteral(KARVO_TEXT_MODULE), QStringLiteral("eng"));
    const long before = inUse();
    {
        const std::unique_ptr<TextEngine> engine = module.engineFactory()();
        const EngineResult result = engine->recognize(text.image);
        if (result.failure || result.lines.isEmpty())
            return 2;
    }
    if (!module.unload())
        return 3;
    const long held = inUse() - before;
    std::fprintf(stderr, "held %ld kB after the engine\n", held / 1024);
    return held < 1024L * 1024 ? 0 : 1;
}

// The library outlives its engines (it cannot be unloaded), and so would the dictionaries it
// caches for them: gone with the last engine that used them. In a process of its own, whose
// library has cached nothing yet.
TEST(TextEngineModuleTest, NoDictionaryOutlivesTheEngines) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "not the C library's allocator";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(heldAfterTheLastEngine()), ::testing::ExitedWithCode(0), "");
#endif
}

// The program finds the module where the build puts it, beside it as in an installation.
TEST(TextEngineModuleTest, TheModuleLiesWhereTheProgramLooks) {
    const QString program = QFile::decodeName(KARVO_PROGRAM);
    EXPECT_EQ(textModulePathFor(program),
              QFileInfo(QStringLiteral(KARVO_TEXT_MODULE)).absoluteFilePath());
}

} // namespace
