// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace karvo {

// The languages to recognize in Tesseract's form: the locale's language together with
// English when its data is installed ("deu+eng"), English alone otherwise.
QString recognitionLanguages(const QLocale& locale, const QStringList& installed);

// The folder of the recognition data: $TESSDATA_PREFIX, or the distribution's; empty when
// there is none.
QString recognitionDataFolder();

// The language names ("eng", "deu") whose data lies in `folder`.
QStringList installedRecognitionLanguages(const QString& folder);

} // namespace karvo
