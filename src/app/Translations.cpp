// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace karvo {

bool installTranslations(QCoreApplication& app, const QLocale& locale) {
    auto* qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // Installed after Qt's, because Qt searches the latest translator first: Karvo's wording wins
    // where both translate a text.
    auto* own = new QTranslator(&app);
    // Falls back to less specific names: for de_AT, karvo_de_AT and then karvo_de.
    if (own->load(locale, QStringLiteral("karvo"), QStringLiteral("_"),
                  QStringLiteral(":/karvo/translations"))) {
        QCoreApplication::installTranslator(own);
        return true;
    }
    delete own;
    return false;
}

} // namespace karvo
