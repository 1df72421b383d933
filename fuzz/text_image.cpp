// SPDX-License-Identifier: GPL-3.0-or-later
// `karvo text --from-file` over the bytes of an image file: decoding (with the orientation the
// file gives), the screen preprocessing and line layout, the words and the printed output. The
// recognizer is a stub that reads a line of letters off the pixels it gets: the real engine
// takes up to a second an image, which leaves a fuzzer a few hundred runs a minute, and it is
// not our code; everything of ours around it runs as in the command.
#include "app/TextCommand.h"
#include "core/Log.h"
#include "platform/Scheduler.h"
#include "text/EngineOCRService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace karvo;

namespace {

class StubEngine final : public TextEngine {
public:
    EngineResult recognize(const QImage& image) override {
        if (image.isNull())
            return {};
        if (image.pixel(0, 0) == qRgb(255, 0, 0))
            return {{}, QStringLiteral("the stub refuses red")};
        EngineResult r;
        const int h = image.height();
        r.lines << line(image.copy(0, 0, image.width(), std::max(1, h / 2)), 0.5, 0.5);
        if (h > 1)
            r.lines << line(image.copy(0, h / 2, image.width(), h - h / 2), 0.0, 0.5);
        return r;
    }
    EngineResult recognizeLine(const QImage& image) override {
        if (image.isNull())
            return {};
        return {{line(image, 0.0, 1.0)}, std::nullopt};
    }

private:
    // Letters from the pixels' grey across the middle row, a space after every fourth.
    static EngineLine line(const QImage& image, double bottom, double height) {
        EngineLine l;
        const int count = std::clamp(image.width() / std::max(1, image.height() / 2), 1, 24);
        for (int i = 0; i < count; ++i) {
            const QRgb p = image.pixel(i * image.width() / count, image.height() / 2);
            l.text += QChar(u'a' + qGray(p) % 26);
            l.unitBoxes << QRectF(double(i) / count, bottom, 1.0 / count, height);
            if (i % 4 == 3 && i + 1 < count) {
                l.text += u' ';
                l.unitBoxes << QRectF();
            }
        }
        return l;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    setLineSink([](const QString&) {}); // the engine's failures, expected here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static EngineOCRService ocr([] { return std::make_unique<StubEngine>(); }, systemScheduler());
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    QImageReader reader(&file);
    // A picture of many megapixels only takes time (the layout passes over every pixel, here
    // twice and instrumented): the decoders and the text path are what this target is for.
    if (const QSize s = reader.size(); s.isValid() && qint64{s.width()} * s.height() > 4'000'000)
        return 0;
    for (const bool json : {false, true}) {
        file.seek(0);
        QImageReader again(&file);
        Command command;
        command.kind = Command::Kind::text;
        command.json = json;
        command.scale = json ? 2.0 : 1.0;
        QByteArray out;
        QString error;
        const int code = textOfImage(json ? again : reader, command, ocr, &out, &error);
        if ((code == 0) == out.isEmpty() || (code == 2) == error.isEmpty() || code < 0 || code > 2)
            std::abort();
    }
    return 0;
}
