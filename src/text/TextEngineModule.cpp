// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/TextEngineModule.h"

#include "text/Languages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <link.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

QString cannotLoad(const QString& why) {
    return QStringLiteral("cannot load the recognition module: ") + why;
}

// Why whoever may write `st` could run code in this process, or empty: the module and its
// folder must be ours or root's, and closed to group and others.
QString openToOthers(const struct stat& st, const QString& path, bool folder) {
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return cannotLoad(QStringLiteral("%1 belongs to another user").arg(path));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return cannotLoad((folder ? QStringLiteral("others may write to its folder %1")
                                  : QStringLiteral("others may write to %1"))
                              .arg(path));
    return {};
}

constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

bool readAt(int fd, void* to, std::size_t bytes, off_t offset) {
    return ::pread(fd, to, bytes, offset) == static_cast<ssize_t>(bytes);
}

// Whether the shared object in `fd` reaches as far as its headers say, or why not. The loader
// maps each segment from the file, and a page past the end of a shorter file is a SIGBUS at
// its first touch. Anything that is not ELF is left to the loader to refuse.
QString cutShort(int fd, const QString& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return cannotLoad(
            QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    QString damaged = cannotLoad(QStringLiteral("%1 is cut short (%2 bytes): install Karvo again")
                                     .arg(path)
                                     .arg(static_cast<qulonglong>(size)));
    unsigned char magic[SELFMAG] = {};
    if (!readAt(fd, magic, SELFMAG, 0) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        return {};
    ElfW(Ehdr) header{};
    if (!readAt(fd, &header, sizeof header, 0) || header.e_ident[EI_CLASS] != kNativeClass ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return damaged;
    // Sizes within the file, without overflow: each end is compared against what remains.
    const auto fits = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    if (!fits(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr))))
        return damaged;
    if (header.e_shoff != 0 &&
        !fits(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize))
        return damaged;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!readAt(fd, &segment, sizeof segment,
                    static_cast<off_t>(header.e_phoff + i * sizeof(ElfW(Phdr)))) ||
            !fits(segment.p_offset, segment.p_filesz))
            return damaged;
    }
    return {};
}

// The module's file, once it is judged safe and whole to load, or empty with the reason.
QString checkedModule(const QString& path, QString* error) {
    const QFileInfo nominal(path);
    // The folder that names the module, and, through any link, the file and its folder.
    QString file = nominal.canonicalFilePath();
    const QStringList folders{nominal.absolutePath(), QFileInfo(file).absolutePath()};
    for (const QString& folder : folders) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
            *error = cannotLoad(
                QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
            return {};
        }
        if (QString why = openToOthers(st, folder, true); !why.isEmpty()) {
            *error = why;
            return {};
        }
    }
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *error = cannotLoad(
            QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = QStringLiteral("the recognition module %1 is missing").arg(path);
    else
        why = openToOthers(st, file, false);
    if (why.isEmpty())
        why = cutShort(fd, file);
    ::close(fd);
    if (!why.isEmpty()) {
        *error = why;
        return {};
    }
    return file;
}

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
        // Checked before it is loaded: its constructors run at the load.
        const QString file = checkedModule(path_, error);
        if (file.isEmpty())
            return nullptr;
        QLibrary& library = library_;
        library.setFileName(file);
        // Symbols resolved now, so that a module missing one fails here and not in the middle
        // of a recognition.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            *error = cannotLoad(library.errorString());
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
