// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace karvo {
namespace {

volatile sig_atomic_t writeEnd = -1;

void onTerminationSignal(int) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    if (writeEnd >= 0)
        (void)!write(writeEnd, &byte, 1);
    errno = saved;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // A write to a peer that has gone (the X server at logout, a client of the instance
    // socket) must fail with EPIPE, not kill the instance.
    ::signal(SIGPIPE, SIG_IGN);
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(static_cast<qintptr>(pipe_[0]), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    setHandler(onTerminationSignal);
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[0] < 0)
        return;
    setHandler(SIG_DFL);
    writeEnd = -1;
    delete notifier_;
    close(pipe_[0]);
    close(pipe_[1]);
}

void TerminationSignals::drain() {
    char buf[64];
    bool any = false;
    // The non-blocking read fails once the pipe is empty, which ends the loop. Three signals
    // before the loop wakes give three bytes but one call.
    while (read(pipe_[0], buf, sizeof buf) > 0)
        any = true;
    if (any && onSignal_)
        onSignal_();
}

} // namespace karvo
