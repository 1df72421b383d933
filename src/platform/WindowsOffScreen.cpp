// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowsOffScreen.h"

#include <QGuiApplication>
#include <QTimer>

namespace karvo {

void SyncWindowsOffScreen::flush() {
    // The toolkit sends its buffer as the event loop turns; no cheaper way to hurry it.
}

void SyncWindowsOffScreen::whenGone(QObject* context, std::function<void()> done) {
    QGuiApplication::sync();
    QTimer::singleShot(0, context, std::move(done));
}

} // namespace karvo
