// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/TextEngine.h"

#include <QLocale>
#include <QString>

#include <memory>

namespace karvo {

// The recognizer is a module of its own, loaded at the first recognition: the engine's
// libraries (image codecs, archive, network and TLS code, some 8 MB mapped) stay out of the
// resident instance until someone reads text, and out of it for good in image-only use.

// What the module exports, with C linkage so that the loader finds it by name. Both sides are
// built together: a module of another version is refused, since the engine's class layout
// may differ.
inline constexpr char kTextModuleVersionSymbol[] = "karvo_text_module_version";
inline constexpr char kTextModuleCreateSymbol[] = "karvo_text_module_create";
using TextModuleVersion = const char* (*)();
// `languages` in Tesseract's form ("deu+eng"), `dataFolder` empty for the default. The
// caller owns the engine.
using TextModuleCreate = TextEngine* (*)(const char* languages, const char* dataFolder);

// The module of this installation: where it lies relative to the running program, the same
// in the build tree and under every prefix.
QString installedTextModulePath();
// The same for the program at `program`.
QString textModulePathFor(const QString& program);

// The module at `modulePath` and its engines. The first engine made loads it; unload() lets
// it go once no engine of it lives, and the next engine made loads it again. A module that is
// missing, does not load or is of another version gives engines whose every recognition fails
// with the reason, and the next engine made tries again. Copies share the one module. Its
// constructors run as this user, so a module (or its folder) that someone other than this user
// or root may write to is refused before it is loaded, and so is one shorter than its headers say.
class TextModule {
public:
    TextModule(const QString& modulePath, QString languages);

    TextEngineFactory engineFactory() const;
    // Unloads the module when it is loaded and none of its engines is alive (a recognition
    // holds its engine until it ends); true when the module is not loaded now. Thread-safe.
    bool unload();
    bool isLoaded() const;

private:
    std::shared_ptr<class ModuleLoader> loader_;
    QString languages_;
};

// The module's engines, for callers that never let it go.
TextEngineFactory moduleEngineFactory(const QString& modulePath, const QString& languages);

// The installed module with the user's locale's languages (see recognitionLanguages).
TextModule installedTextModule(const QLocale& locale);
TextEngineFactory installedEngineFactory(const QLocale& locale);

} // namespace karvo
