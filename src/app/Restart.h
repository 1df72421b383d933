// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace karvo {

// How an instance hands over to the program that an update installed.
struct Handover {
    // The program to start: after an install, the file at this program's own path.
    QString program;
    // The instance stops answering, so that the successor finds nobody to forward its start
    // to; it becomes the instance once this process has let go of the lock.
    std::function<void()> stopListening;
    // Starting the successor failed: this instance goes on.
    std::function<void()> listenAgain;
    std::function<void()> quit;
};

// Starts `program --autostart` (no settings window over the desktop after an update) and
// ends this instance. When the program cannot be started, this instance stays, listens again
// and says why on its output. True when it handed over.
bool handOverToSuccessor(const Handover& handover);

} // namespace karvo
