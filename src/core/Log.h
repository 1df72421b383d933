#pragma once

#include <QString>

namespace karvo {

// Diagnostic lines: plain text on standard output, one line per event, flushed at once so
// that a reader of the pipe (and the end-to-end tests) sees them in order.
void printLine(const QString& line);

} // namespace karvo
