// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace karvo {

// SIGTERM and SIGINT as events of the main loop: the handler only writes a byte to a pipe
// (all a signal handler may safely do), and the loop reads it and calls onSignal. One object
// at a time; the default handlers come back when it goes.
class TerminationSignals final : public QObject {
public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool ok() const { return notifier_ != nullptr; }

private:
    void drain();

    std::function<void()> onSignal_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace karvo
