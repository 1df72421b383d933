#pragma once

#include "app/CommandLine.h"

namespace karvo {

// `karvo text --from-file IMAGE`: recognizes the image in this process, without a GUI and
// without the running instance, and prints what a text capture would copy (or, with --json,
// the words and their boxes). Exit codes: 0 text printed, 1 no text, 2 unreadable image.
int runTextCommand(const Command& command, int argc, char** argv);

} // namespace karvo
