// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TextCommand.h"

#include "capture/ImageOutput.h"
#include "core/Log.h"
#include "platform/Scheduler.h"
#include "text/EngineOCRService.h"
#include "text/TextEngineModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace karvo {
namespace {

// An empty list never gets here: textOfImage returns 1 first, so --json prints no empty array.
QByteArray wordsAsJson(const TextRegions& words) {
    QJsonArray list;
    for (const TextRegion& w : words) {
        const QRectF& b = w.boundingBox;
        list.append(QJsonObject{{QStringLiteral("text"), w.text},
                                {QStringLiteral("x"), b.x()},
                                {QStringLiteral("y"), b.y()},
                                {QStringLiteral("width"), b.width()},
                                {QStringLiteral("height"), b.height()}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

// Writes by length, so a zero byte does not cut the output short.
void write(FILE* to, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fflush(to);
}

} // namespace

int textOfImage(QImageReader& reader, const Command& command, OCRService& ocr, QByteArray* out,
                QString* error) {
    // Must come before read(), or a photo stored sideways would be recognized sideways.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        return 2;
    }
    // Changes no pixels, only the logical size: at scale 2, an image 200 pixels wide counts as 100
    // wide.
    image.setDevicePixelRatio(command.scale);
    QFuture<TextRegions> future = ocr.recognizeText(image);
    // This command runs no event loop, so it blocks here; the recognizer must be able to finish
    // without this thread.
    future.waitForFinished();
    // A cancelled future finishes without a result, and result() needs one; that case counts as no
    // words and ends in exit code 1.
    const TextRegions words = future.resultCount() == 1 ? future.result() : TextRegions{};
    if (words.isEmpty())
        return 1;
    *out = command.json ? wordsAsJson(words) : clipboardText(words).toUtf8() + '\n';
    return 0;
}

int runTextCommand(const Command& command, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(command.imagePath.c_str());
    QImageReader reader(path);
    // Stdout carries the text alone; what the recognizer has to say goes to stderr.
    setLineSink([](const QString& line) { write(stderr, line.toUtf8() + '\n'); });
    QByteArray out;
    QString error;
    int code = 0;
    {
        // The block destroys the service before the line sink is reset, so lines it logs while
        // shutting down still go to stderr.
        EngineOCRService ocr(installedEngineFactory(QLocale::system()), systemScheduler());
        code = textOfImage(reader, command, ocr, &out, &error);
    }
    setLineSink({});
    // Only code 2 has filled `error`; a missing file gets a plainer message than the reader's.
    if (code == 2)
        std::fprintf(stderr, "karvo: cannot read the image %s: %s\n", command.imagePath.c_str(),
                     qPrintable(QFile::exists(path) ? error : QStringLiteral("no such file")));
    else if (code == 1)
        std::fputs("No text detected\n", stderr);
    else
        write(stdout, out);
    return code;
}

} // namespace karvo
