// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/TextEngine.h"

#include <QLocale>

#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace karvo {

// Tesseract's LSTM recognizer on one image. The models load in the constructor (tens of
// megabytes); a failure to load is reported by every recognize() call.
class TesseractEngine final : public TextEngine {
public:
    // `languages` in Tesseract's form ("eng", "deu+eng"); `dataFolder` empty: the default.
    TesseractEngine(const QString& languages, const QString& dataFolder);
    ~TesseractEngine() override;

    EngineResult recognize(const QImage& image) override;
    EngineResult recognizeLine(const QImage& image) override;

    // Reads one line or one block of text: the segmentation was done by the caller.
    enum class Layout { page, block, line };
    EngineResult recognize(const QImage& image, Layout layout, int pixelsPerInch);

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    QString loadError_;
};

// Engines for the user's locale (see recognitionLanguages), from the distribution's data.
TextEngineFactory tesseractEngineFactory(const QLocale& locale);

} // namespace karvo
