// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace karvo {

// Hands on results that finish in any order in the order they were requested: each request
// takes a ticket, and its step runs once every earlier ticket's step has run. A ticket must
// be finished exactly once, with an empty step when there is nothing to show.
class RequestOrder {
public:
    using Ticket = std::uint64_t;

    Ticket take() { return next_++; }
    void finish(Ticket ticket, std::function<void()> step);
    // Tickets taken and not yet run.
    std::size_t pending() const { return static_cast<std::size_t>(next_ - due_); }

private:
    Ticket next_ = 0;
    Ticket due_ = 0;
    std::map<Ticket, std::function<void()>> waiting_;
    bool running_ = false;
};

} // namespace karvo
