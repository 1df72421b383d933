#include "text/TextEngineModule.h"

#include "text/Languages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace karvo {
namespace {

class FailedEngine final : public TextEngine {
public:
    explicit FailedEngine(QString reason) : reason_(std::move(reason)) {}
    EngineResult recognize(const QImage&) override {
        EngineResult result;
        result.failure = reason_;
        return result;
    }

private:
    QString reason_;
};

} // namespace

// Shared by the copies of one module; engines are made on several workers at once.
class ModuleLoader {
public:
    explicit ModuleLoader(QString path) : path_(std::move(path)) {}
    // The last engine and factory are gone.
    ~ModuleLoader() { unload(); }
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // The module's constructor, or null with the reason. While it is not null, the module
    // stays loaded until release() is called as often.
    TextModuleCreate acquire(QString* error) {
        std::lock_guard lock(mutex_);
        if (!create_) {
            create_ = open(error);
            if (create_) {
                keepOpenMPLoaded();
            } else if (library_.isLoaded()) {
                library_.unload(); // of another version, or missing an entry point
            }
        }
        if (create_)
            ++engines_;
        return create_;
    }

    void release() {
        std::lock_guard lock(mutex_);
        --engines_;
    }

    bool unload() {
        std::lock_guard lock(mutex_);
        if (engines_ > 0)
            return false;
        if (create_) {
            create_ = nullptr;
            library_.unload();
        }
        return true;
    }

    bool isLoaded() const {
        std::lock_guard lock(mutex_);
        return create_ != nullptr;
    }

private:
    // The engine's OpenMP runtime (at one thread, see EngineThreads) stays: its thread state
    // and the limit it read at its load are not made to be unloaded and loaded again.
    static void keepOpenMPLoaded() {
        // Only promotes the runtime the module brought: it is loaded already or not at all.
        if (void* runtime = ::dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            ::dlclose(runtime);
    }

    TextModuleCreate open(QString* error) {
        if (path_.isEmpty()) {
            *error = QStringLiteral("the recognition module is missing: the program does not "
                                    "know where it was started from");
            return nullptr;
        }
        if (!QFileInfo(path_).isFile()) {
            *error = QStringLiteral("the recognition module %1 is missing").arg(path_);
            return nullptr;
        }
        QLibrary& library = library_;
        library.setFileName(path_);
        // Symbols resolved now, so that a module missing one fails here and not in the middle
        // of a recognition.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            *error = QStringLiteral("cannot load the recognition module: ") + library.errorString();
            return nullptr;
        }
        const auto version =
            reinterpret_cast<TextModuleVersion>(library.resolve(kTextModuleVersionSymbol));
        const auto create =
            reinterpret_cast<TextModuleCreate>(library.resolve(kTextModuleCreateSymbol));
        if (!version || !create) {
            *error = QStringLiteral("%1 is not a Karvo recognition module").arg(path_);
            return nullptr;
        }
        if (const QString theirs = QString::fromLatin1(version());
            theirs != QLatin1String(KARVO_VERSION)) {
            *error = QStringLiteral("the recognition module %1 is of version %2, this program "
                                    "of version %3: start Karvo again")
                         .arg(path_, theirs, QLatin1String(KARVO_VERSION));
            return nullptr;
        }
        return create;
    }

    const QString path_;
    mutable std::mutex mutex_;
    QLibrary library_;
    TextModuleCreate create_ = nullptr;
    int engines_ = 0; // alive, made by the loaded module
};

namespace {

// An engine of the module, which holds the module loaded until it is gone.
class ModuleEngine final : public TextEngine {
public:
    ModuleEngine(std::unique_ptr<TextEngine> engine, std::shared_ptr<ModuleLoader> loader)
        : engine_(std::move(engine)), loader_(std::move(loader)) {}
    ~ModuleEngine() override {
        engine_.reset(); // the module's code, before the module may go
        loader_->release();
    }
    ModuleEngine(const ModuleEngine&) = delete;
    ModuleEngine& operator=(const ModuleEngine&) = delete;

    EngineResult recognize(const QImage& image) override { return engine_->recognize(image); }
    EngineResult recognizeLine(const QImage& image) override {
        return engine_->recognizeLine(image);
    }

private:
    std::unique_ptr<TextEngine> engine_;
    std::shared_ptr<ModuleLoader> loader_;
};

} // namespace

QString textModulePathFor(const QString& program) {
    if (program.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(program).absolutePath() + u'/' +
                           QLatin1String(KARVO_TEXT_MODULE_DIR) + u'/' +
                           QLatin1String(KARVO_TEXT_MODULE_FILE));
}

QString installedTextModulePath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : textModulePathFor(QFile::decodeName(program.c_str()));
}

TextModule::TextModule(const QString& modulePath, QString languages)
    : loader_(std::make_shared<ModuleLoader>(modulePath)), languages_(std::move(languages)) {}

TextEngineFactory TextModule::engineFactory() const {
    return [loader = loader_, languages = languages_]() -> std::unique_ptr<TextEngine> {
        QString error;
        const TextModuleCreate create = loader->acquire(&error);
        if (!create)
            return std::make_unique<FailedEngine>(error);
        std::unique_ptr<TextEngine> engine(create(languages.toLatin1().constData(), ""));
        if (!engine) {
            loader->release();
            return std::make_unique<FailedEngine>(
                QStringLiteral("the recognition module made no engine"));
        }
        return std::make_unique<ModuleEngine>(std::move(engine), loader);
    };
}

bool TextModule::unload() {
    return loader_->unload();
}

bool TextModule::isLoaded() const {
    return loader_->isLoaded();
}

TextEngineFactory moduleEngineFactory(const QString& modulePath, const QString& languages) {
    return TextModule(modulePath, languages).engineFactory();
}

TextModule installedTextModule(const QLocale& locale) {
    const QString languages =
        recognitionLanguages(locale, installedRecognitionLanguages(recognitionDataFolder()));
    return TextModule(installedTextModulePath(), languages);
}

TextEngineFactory installedEngineFactory(const QLocale& locale) {
    return installedTextModule(locale).engineFactory();
}

} // namespace karvo
