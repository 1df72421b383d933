// SPDX-License-Identifier: GPL-3.0-or-later
// The entry points of the recognition module, the only symbols it exports.
#include "text/TextEngineModule.h"
#include "text/tesseract/TesseractEngine.h"

#include <QFile>

#define KARVO_EXPORT __attribute__((visibility("default")))

extern "C" {

KARVO_EXPORT const char* karvo_text_module_version() {
    return KARVO_VERSION;
}

KARVO_EXPORT karvo::TextEngine* karvo_text_module_create(const char* languages,
                                                         const char* dataFolder) {
    return new karvo::TesseractEngine(QString::fromLatin1(languages),
                                      QFile::decodeName(dataFolder));
}

} // extern "C"

// The loader calls them through these types.
static_assert(std::is_same_v<decltype(&karvo_text_module_version), karvo::TextModuleVersion>);
static_assert(std::is_same_v<decltype(&karvo_text_module_create), karvo::TextModuleCreate>);
