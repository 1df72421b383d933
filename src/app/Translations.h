// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

class QCoreApplication;

namespace karvo {

// Installs Karvo's translation for the locale and Qt's own (qtbase: the standard dialog
// buttons, the file dialog), each when one exists (English is the source). The translators
// belong to the application. Returns whether Karvo's own was found.
bool installTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

} // namespace karvo
