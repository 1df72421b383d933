// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <iosfwd>

// How googletest prints Qt values in failure messages: as text, not as the bytes of the
// object. Found by argument-dependent lookup, so it lives beside QString, in the global
// namespace; lists and optionals of strings print through it too.
void PrintTo(const QString& text, std::ostream* os);
