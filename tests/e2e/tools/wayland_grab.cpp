// SPDX-License-Identifier: GPL-3.0-or-later
// What the compositor shows on one output, written to a PNG file:
//   e2e_wayland_grab OUTPUT FILE
// Through wlroots' screen copy with Karvo's own client of it, so a test needs no other
// program to look at the screen. Exits 1 with the reason on stderr when it cannot.

#include "platform/wayland/WlrScreencopyCapturer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_wayland_grab OUTPUT FILE\n");
        return 2;
    }
    const QString wanted = QString::fromLocal8Bit(argv[1]);
    QString error;
    const auto outputs = karvo::waylandOutputs(&error);
    if (!outputs) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (const karvo::OutputGeometry& o : *outputs) {
        if (o.name != wanted)
            continue;
        karvo::WlrScreencopyCapturer capturer;
        const karvo::FrameResult frame = capturer.captureFrame({o.name, {}}, o.pixelSize);
        if (frame.image.isNull()) {
            std::fprintf(stderr, "%s\n", qPrintable(frame.error));
            return 1;
        }
        // Written beside, then renamed: a reader never sees half a file.
        const QString file = QString::fromLocal8Bit(argv[2]);
        const QString part = file + QStringLiteral(".part");
        if (!frame.image.save(part, "PNG", 10) || !QFile::rename(part, file)) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "no output named %s\n", argv[1]);
    return 1;
}
