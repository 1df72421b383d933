// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/tesseract/TesseractEngine.h"

#include "text/Languages.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace karvo {
namespace {

tesseract::PageSegMode segMode(TesseractEngine::Layout layout) {
    switch (layout) {
    case TesseractEngine::Layout::block:
        return tesseract::PSM_SINGLE_BLOCK;
    case TesseractEngine::Layout::line:
        return tesseract::PSM_SINGLE_LINE;
    case TesseractEngine::Layout::page:
        break;
    }
    return tesseract::PSM_AUTO;
}

// Pixel box (top-left origin) to the normalized lower-left form.
QRectF normalized(int left, int top, int right, int bottom, const QSize& size) {
    const double w = size.width();
    const double h = size.height();
    // Right for y as the lower edge: in an image of 200 by 100, left 20, top 10, right 60 and
    // bottom 30 give (0.1, 0.7) sized 0.2 by 0.2.
    return QRectF(left / w, 1.0 - bottom / h, (right - left) / w, (bottom - top) / h);
}

} // namespace

TesseractEngine::TesseractEngine(const QString& languages, const QString& dataFolder)
    : api_(std::make_unique<tesseract::TessBaseAPI>()) {
    const QByteArray folder = dataFolder.toLocal8Bit();
    const QByteArray lang = languages.toLatin1();
    // Warnings about resolution and the like would go to our stderr otherwise.
    api_->SetVariable("debug_file", "/dev/null");
    // A null folder makes Tesseract look in its default place. The byte arrays are named locals so
    // that their pointers stay valid during the call.
    if (api_->Init(folder.isEmpty() ? nullptr : folder.constData(), lang.constData(),
                   tesseract::OEM_LSTM_ONLY) != 0) {
        loadError_ =
            QStringLiteral("cannot load the recognition data for \"%1\"%2")
                .arg(languages,
                     dataFolder.isEmpty() ? QString() : QStringLiteral(" from ") + dataFolder);
        // A null api_ is the mark of a failed load: recognize() tests it and returns loadError_,
        // and the destructor skips End().
        api_.reset();
    }
}

TesseractEngine::~TesseractEngine() {
    if (api_)
        api_->End();
    api_.reset();
    // The library keeps the dictionaries of ended engines in a cache of its own (some 5 MB
    // for English), and the library itself stays loaded: only those no engine uses now go.
    tesseract::TessBaseAPI::ClearPersistentCache();
}

EngineResult TesseractEngine::recognize(const QImage& image) {
    return recognize(image, Layout::page, 96);
}

EngineResult TesseractEngine::recognizeLine(const QImage& image) {
    return recognize(image, Layout::line, 96);
}

// Tells two empty outcomes apart: a missing engine or a failed recognition fills in failure, while
// a null image or one under 3 pixels a side returns no lines and no failure.
EngineResult TesseractEngine::recognize(const QImage& image, Layout layout, int pixelsPerInch) {
    EngineResult result;
    if (!api_) {
        result.failure = loadError_;
        return result;
    }
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull() || gray.width() < 3 || gray.height() < 3)
        return result;
    api_->SetPageSegMode(segMode(layout));
    // A line found by the caller comes dark on light already: a second, inverted reading of
    // every line the engine is unsure of (code, punctuation) would only cost time.
    api_->SetVariable("tessedit_do_invert", layout == Layout::line ? "0" : "1");
    // One byte per pixel matches Grayscale8. The stride is passed separately because QImage pads
    // its rows to 4 bytes: a row 101 pixels wide takes 104.
    api_->SetImage(gray.constBits(), gray.width(), gray.height(), 1,
                   static_cast<int>(gray.bytesPerLine()));
    // Has to follow SetImage(), as the resolution applies to the image already set.
    api_->SetSourceResolution(pixelsPerInch);
    if (api_->Recognize(nullptr) != 0) {
        result.failure = QStringLiteral("the engine could not recognize the image");
        api_->Clear();
        return result;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (it && !it->Empty(tesseract::RIL_SYMBOL)) {
        EngineLine line;
        QRectF lineBox;
        do {
            // The first symbol of a line also begins a word; testing for the line first keeps a
            // space from being put in front of it. The line gathered so far is stored here, and
            // the last one after the loop.
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                if (!line.text.isEmpty())
                    result.lines.append(std::move(line));
                line = {};
                int l = 0, t = 0, r = 0, b = 0;
                if (it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
                    lineBox = normalized(l, t, r, b, gray.size());
            } else if (it->IsAtBeginningOf(tesseract::RIL_WORD) && !line.text.isEmpty()) {
                line.text.append(u' ');
                // The space needs an entry of its own, or the boxes of all later characters would
                // shift by one.
                line.unitBoxes.append(QRectF());
            }
            const std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            // In a do-while loop, continue still evaluates the condition, so the iterator moves on
            // to the next symbol.
            if (!utf8)
                continue;
            const QString symbol = QString::fromUtf8(utf8.get());
            int left = 0, top = 0, right = 0, bottom = 0;
            QRectF box = it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)
                             ? normalized(left, top, right, bottom, gray.size())
                             : QRectF();
            // Every word of a line gets the line's height, so that words of one line share
            // their vertical centre whatever their ascenders and descenders.
            if (!box.isNull() && !lineBox.isNull()) {
                // Here top() is the lower edge, so the smaller value wins for it and the larger
                // for bottom(). A symbol from 0.72 to 0.76 in a line from 0.70 to 0.78 ends up
                // with the line's extent; its left and right stay.
                box.setTop(std::min(box.top(), lineBox.top()));
                box.setBottom(std::max(box.bottom(), lineBox.bottom()));
            }
            line.text.append(symbol);
            // A symbol can take several UTF-16 units, such as a surrogate pair, and its box is
            // repeated for each.
            for (qsizetype i = 0; i < symbol.size(); ++i)
                line.unitBoxes.append(box);
        } while (it->Next(tesseract::RIL_SYMBOL));
        if (!line.text.isEmpty())
            result.lines.append(std::move(line));
    }
    // Drops the image and the results but keeps the models, so the next call need not load them
    // again.
    api_->Clear();
    return result;
}

// The languages are worked out once, when the factory is made, and captured by value. Every call
// of the factory then builds a new engine, which loads its models anew.
TextEngineFactory tesseractEngineFactory(const QLocale& locale) {
    const QString languages =
        recognitionLanguages(locale, installedRecognitionLanguages(recognitionDataFolder()));
    return [languages]() -> std::unique_ptr<TextEngine> {
        return std::make_unique<TesseractEngine>(languages, QString());
    };
}

} // namespace karvo
