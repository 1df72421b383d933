// SPDX-License-Identifier: GPL-3.0-or-later
// The recognizer as the program uses it: a module loaded at the first recognition.
#include "core/Log.h"
#include "text/EngineOCRService.h"
#include "text/TextEngineModule.h"

#include "support/CapturedLines.h"
#include "support/ManualScheduler.h"
#include "support/QtPrinters.h"
#include "support/TextFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <vector>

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

// A copy of the built module at `path`, its first `bytes` only when given, with `mode`.
void copyModule(const QString& path, QFile::Permissions mode, qint64 bytes = -1) {
    QFile built(QStringLiteral(KARVO_TEXT_MODULE));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(bytes < 0 ? built.readAll() : built.read(bytes));
    copy.close();
    ASSERT_TRUE(copy.setPermissions(mode));
}

// Whatever is wrong with the module, recognition says why and gives nothing; the process lives.
// Nothing of a module that others could have written runs, nor of one cut short (a partial
// copy, a full disk), whose missing pages would be a SIGBUS in the loader.
TEST(TextEngineModuleTest, AModuleThatCannotServeFailsEveryRecognitionWithTheReason) {
    QTemporaryDir dir;
    const QString bogus = dir.filePath(QStringLiteral("libkarvo-tesseract.so"));
    {
        QFile file(bogus);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object\n");
    }
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const auto ours = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto anyone = ours | QFile::WriteGroup | QFile::WriteOther;
    const QString cut = root + QStringLiteral("/cut.so");
    ASSERT_NO_FATAL_FAILURE(copyModule(cut, ours, 20000));
    const QString header = root + QStringLiteral("/header.so");
    ASSERT_NO_FATAL_FAILURE(copyModule(header, ours, 40));
    const QString openFolder = root + QStringLiteral("/open");
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("open")));
    ASSERT_TRUE(QFile::setPermissions(openFolder, anyone | QFile::ExeOwner | QFile::ExeGroup |
                                                      QFile::ExeOther));
    const QString inOpenFolder = openFolder + QStringLiteral("/libkarvo-tesseract.so");
    ASSERT_NO_FATAL_FAILURE(copyModule(inOpenFolder, ours));
    const QString writable = root + QStringLiteral("/writable.so");
    ASSERT_NO_FATAL_FAILURE(copyModule(writable, anyone));
    const QString groupWritable = root + QStringLiteral("/group.so");
    ASSERT_NO_FATAL_FAILURE(copyModule(groupWritable, ours | QFile::WriteGroup));
    const QString link = root + QStringLiteral("/link.so");
    ASSERT_TRUE(QFile::link(writable, link));
    struct Case {
        const char* name;
        QString path;
        QString reason;
    };
    std::vector<Case> cases = {
        {"missing", dir.filePath(QStringLiteral("absent.so")),
         QStringLiteral("the recognition module %1 is missing")
             .arg(dir.filePath(QStringLiteral("absent.so")))},
        {"no path (the program not found)", QString(),
         QStringLiteral("the recognition module is missing")},
        {"not a shared object", bogus, QStringLiteral("cannot load the recognition module: ")},
        {"a library without the entry points", qtCorePath(),
         qtCorePath() + QStringLiteral(" is not a Karvo recognition module")},
        {"cut short", cut,
         QStringLiteral("cannot load the recognition module: %1 is cut short (20000 bytes): "
                        "install Karvo again")
             .arg(cut)},
        {"cut short in its header", header,
         QStringLiteral("cannot load the recognition module: %1 is cut short (40 bytes)")
             .arg(header)},
        {"in a folder others may write to", inOpenFolder,
         QStringLiteral("cannot load the recognition module: others may write to its folder %1")
             .arg(openFolder)},
        {"a file others may write to", writable,
         QStringLiteral("cannot load the recognition module: others may write to %1")
             .arg(writable)},
        {"a file its group may write to", groupWritable,
         QStringLiteral("cannot load the recognition module: others may write to %1")
             .arg(groupWritable)},
        {"a link to a file others may write to", link,
         QStringLiteral("cannot load the recognition module: others may write to %1")
             .arg(writable)},
    };
    // Giving a file away takes root.
    if (::geteuid() == 0) {
        const QString theirs = root + QStringLiteral("/theirs.so");
        ASSERT_NO_FATAL_FAILURE(copyModule(theirs, ours));
        const uid_t nobody = 65534;
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), nobody, nobody), 0);
        cases.push_back({"another user's file", theirs,
                         QStringLiteral("cannot load the recognition module: %1 belongs to "
                                        "another user")
                             .arg(theirs)});
    }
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
    EXPECT_FALSE(module.unload()) << "its idle engine is alive";
    // The call's end reaches the main thread, and the worker lets go of its token, a moment
    // after the result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.releaseEngines(); }, 30000));
    EXPECT_EQ(service.engineCount(), 0);
    EXPECT_TRUE(module.unload());
    EXPECT_FALSE(module.isLoaded());
    EXPECT_FALSE(moduleMapped()) << "still mapped after the unload";

    QFuture<TextRegions> again = service.recognizeText(twoWords().image);
    again.waitForFinished();
    ASSERT_EQ(again.resultCount(), 1);
    EXPECT_EQ(again.result().size(), 2) << "the module did not come back";
    EXPECT_TRUE(moduleMapped());
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.releaseEngines(); }, 30000));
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
