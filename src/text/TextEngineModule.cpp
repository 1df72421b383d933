/*
 * Builds factories that make recognition engines from a shared library, which is found beside the
 * running program and loaded when the first engine is asked for. A factory's copies share one
 * loader, which keeps the module's constructor once it has been found. Failures on the way, from
 * an unknown program path to a refused version, travel as text and end up in an engine that
 * reports them as its result, so a factory never returns null.
 */
#include "text/TextEngineModule.h"

#include "text/Languages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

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

// Shared by the copies of one factory; engines are made on several workers at once.
class ModuleLoader {
public:
    explicit ModuleLoader(QString path) : path_(std::move(path)) {}

    // The module's constructor, or null with the reason.
    TextModuleCreate load(QString* error) {
        std::lock_guard lock(mutex_);
        // Only success is remembered: after a failure create_ stays null and the next call opens
        // the module again. The lock is held throughout, so workers starting together wait for one
        // load.
        if (!create_)
            create_ = open(error);
        return create_;
    }

private:
    TextModuleCreate open(QString* error) const {
        if (path_.isEmpty()) {
            *error = QStringLiteral("the recognition module is missing: the program does not "
                                    "know where it was started from");
            return nullptr;
        }
        if (!QFileInfo(path_).isFile()) {
            *error = QStringLiteral("the recognition module %1 is missing").arg(path_);
            return nullptr;
        }
        QLibrary library(path_);
        // Symbols resolved now, so that a module missing one fails here and not in the middle
        // of a recognition; kept loaded for the life of the process.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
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
        // The version is compared before the constructor is handed out, so no object of a
        // differing class layout is ever made.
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
    std::mutex mutex_;
    TextModuleCreate create_ = nullptr;
};

} // namespace

// The result is cleaned textually: with a module directory of ../lib, /opt/bin/app would give
// /opt/lib/ plus the file name.
QString textModulePathFor(const QString& program) {
    if (program.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(program).absolutePath() + u'/' +
                           QLatin1String(KARVO_TEXT_MODULE_DIR) + u'/' +
                           QLatin1String(KARVO_TEXT_MODULE_FILE));
}

QString installedTextModulePath() {
    std::error_code error;
    // If the binary was replaced while running, Linux appends " (deleted)" to this link; only its
    // folder is used, so the path still holds.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? QString() : textModulePathFor(QFile::decodeName(program.c_str()));
}

TextEngineFactory moduleEngineFactory(const QString& modulePath, const QString& languages) {
    auto loader = std::make_shared<ModuleLoader>(modulePath);
    return [loader, languages]() -> std::unique_ptr<TextEngine> {
        QString error;
        const TextModuleCreate create = loader->load(&error);
        if (!create)
            return std::make_unique<FailedEngine>(error);
        // The Latin-1 bytes live only until the end of this statement, long enough for the call.
        std::unique_ptr<TextEngine> engine(create(languages.toLatin1().constData(), ""));
        if (!engine)
            return std::make_unique<FailedEngine>(
                QStringLiteral("the recognition module made no engine"));
        return engine;
    };
}

// Languages are chosen here, once per factory: a German locale gives "deu+eng" if deu is
// installed, otherwise "eng". Data installed later needs a new factory.
TextEngineFactory installedEngineFactory(const QLocale& locale) {
    const QString languages =
        recognitionLanguages(locale, installedRecognitionLanguages(recognitionDataFolder()));
    return moduleEngineFactory(installedTextModulePath(), languages);
}

} // namespace karvo
