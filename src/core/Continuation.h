// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace karvo {

// Calls `fn` with the result of `future` on the main thread, from the event loop, once the
// future has finished; never when `owner` is gone by then or the work gave no result
// (cancelled, or it threw). A caller that tags its work with a generation checks it in `fn`.
//
// The continuation's context is the application object, never the owner: work on the pool
// or in a capture service may finish after its owner is destroyed, and a continuation must
// not outlive its context. The application outlives every future: it waits for the thread
// pool as it ends. From there the result is posted to the owner, so that a future that had
// finished already does not deliver inside the call that asked for it.
template <typename T, typename Fn>
void continueOnMainThread(QFuture<T> future, QObject* owner, Fn fn) {
    future.then(QCoreApplication::instance(),
                [owner = QPointer<QObject>(owner), fn = std::move(fn)](QFuture<T> done) mutable {
                    if (!owner || done.resultCount() == 0)
                        return;
                    QMetaObject::invokeMethod(
                        owner.data(),
                        [owner, fn = std::move(fn), result = done.result()]() mutable {
                            if (owner)
                                fn(std::move(result));
                        },
                        Qt::QueuedConnection);
                });
}

} // namespace karvo
