// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Restart.h"

#include "core/Log.h"

#include <QFileInfo>
#include <QProcess>

namespace karvo {

// Runs the handover in a fixed order: stop listening, check and start the program, then either
// listen again or quit. The text in `why` alone picks the outcome, and empty callbacks are
// skipped. True means that the process started, not that it has become the instance.
bool handOverToSuccessor(const Handover& h) {
    if (h.stopListening)
        h.stopListening();
    QString why;
    const QFileInfo file(h.program);
    if (!file.isFile() || !file.isExecutable()) {
        why = QStringLiteral("no program at ") + h.program;
    } else {
        QProcess successor;
        successor.setProgram(h.program);
        successor.setArguments({QStringLiteral("--autostart")});
        if (!successor.startDetached())
            why = successor.errorString() + QStringLiteral(": ") + h.program;
    }
    if (!why.isEmpty()) {
        printLine(QStringLiteral("Failed to restart Karvo: ") + why);
        if (h.listenAgain)
            h.listenAgain();
        return false;
    }
    if (h.quit)
        h.quit();
    return true;
}

} // namespace karvo
