// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RequestOrder.h"

namespace karvo {

void RequestOrder::finish(Ticket ticket, std::function<void()> step) {
    if (ticket < due_ || ticket >= next_ || waiting_.contains(ticket))
        return; // never taken, or finished already
    waiting_.emplace(
        ticket, step ? std::move(step) : [] {});
    // A step may finish another ticket; the outer loop runs it in its turn.
    if (running_)
        return;
    running_ = true;
    for (auto it = waiting_.find(due_); it != waiting_.end(); it = waiting_.find(due_)) {
        std::function<void()> next = std::move(it->second);
        waiting_.erase(it);
        ++due_;
        next();
    }
    running_ = false;
}

} // namespace karvo
