#include "platform/WindowsOffScreen.h"

#include <QGuiApplication>
#include <QMetaObject>

namespace karvo {

void SyncWindowsOffScreen::flush() {
    // The toolkit sends its buffer as the event loop turns; no cheaper way to hurry it.
}

void SyncWindowsOffScreen::whenGone(QObject* context, std::function<void()> done) {
    QGuiApplication::sync();
    QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
}

} // namespace karvo
