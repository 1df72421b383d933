// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CommandLine.h"

#include <QByteArray>
#include <QString>

class QImageReader;

namespace karvo {

// `karvo text --from-file IMAGE`: recognizes the image in this process, without a GUI and
// without the running instance, and prints what a text capture would copy (or, with --json,
// the words and their boxes). Exit codes: 0 text printed, 1 no text, 2 unreadable image.
int runTextCommand(const Command& command, int argc, char** argv);

class OCRService;

// The command once its image is open: `reader` decodes it (turned as its orientation says),
// `ocr` reads it. The exit code as above; what goes to stdout in *out, or why the image is
// unreadable in *error.
int textOfImage(QImageReader& reader, const Command& command, OCRService& ocr, QByteArray* out,
                QString* error);

} // namespace karvo
