// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Languages.h"

#include <QDir>

namespace karvo {
namespace {

// Tesseract names its data by ISO 639-2/T codes; the few whose names differ from Qt's
// three-letter codes are mapped here.
QString tesseractName(QLocale::Language language) {
    switch (language) {
    case QLocale::Chinese:
        return QStringLiteral("chi_sim");
    case QLocale::NorwegianBokmal:
        return QStringLiteral("nor");
    case QLocale::C:
    case QLocale::AnyLanguage:
        return {};
    default:
        break;
    }
    return QLocale::languageToCode(language, QLocale::ISO639Part2T);
}

} // namespace

QString recognitionLanguages(const QLocale& locale, const QStringList& installed) {
    const QString own = tesseractName(locale.language());
    if (own.isEmpty() || own == u"eng" || !installed.contains(own))
        return QStringLiteral("eng");
    return own + QStringLiteral("+eng");
}

QString recognitionDataFolder() {
    QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return prefix;
    // Debian 12 ships the data for Tesseract 5 under 5/, older releases under 4.00/.
    for (const char* folder :
         {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata"}) {
        if (QDir(QString::fromLatin1(folder)).exists())
            return QString::fromLatin1(folder);
    }
    return {};
}

QStringList installedRecognitionLanguages(const QString& folder) {
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable);
    for (const QString& file : files)
        names.append(file.chopped(12));
    return names;
}

} // namespace karvo
