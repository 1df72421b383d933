// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>

namespace karvo {

// Work handed to other threads that uses its owner: every piece holds a Token (copies count
// as the same piece), and the owner's destructor calls waitUntilDone() so that none outlives
// it.
class WorkInFlight {
public:
    class Token {
    public:
        explicit Token(WorkInFlight& work) : work_(work) { work_.add(); }
        Token(const Token& other) : Token(other.work_) {}
        Token& operator=(const Token&) = delete;
        ~Token() { work_.remove(); }

    private:
        WorkInFlight& work_;
    };

    Token token() { return Token(*this); }

    // No piece is out now (one may be handed out right after).
    bool isIdle() {
        std::lock_guard lock(mutex_);
        return count_ == 0;
    }

    void waitUntilDone() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return count_ == 0; });
    }

private:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void remove() {
        std::lock_guard lock(mutex_);
        if (--count_ == 0)
            done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    int count_ = 0;
};

} // namespace karvo
