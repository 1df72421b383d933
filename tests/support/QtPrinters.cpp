// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/QtPrinters.h"

#include <ostream>

// Writes the string as UTF-8 between double quotes.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
