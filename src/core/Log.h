// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace karvo {

// Diagnostic lines: plain text on standard output, one line per event, flushed at once so
// that a reader of the pipe (and the end-to-end tests) sees them in order.
void printLine(const QString& line);

// Tests read the lines here instead of parsing stdout; an empty sink restores stdout.
void setLineSink(std::function<void(const QString&)> sink);

} // namespace karvo
