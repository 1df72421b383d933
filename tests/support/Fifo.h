// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo::test {

// A FIFO where a file is expected, as a user may leave one: open() of it for reading waits
// for a writer.
inline bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

inline bool isFifo(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Runs `work` on a thread of its own and says whether it ended within `bound`. Where it hangs
// in open() of the FIFO, a writer comes and goes until it ends, so that a failing test fails
// instead of hanging.
template <class Work>
bool endsWithoutWaitingOnFifo(const QString& fifo, Work work,
                              std::chrono::seconds bound = std::chrono::seconds(20)) {
    std::future<void> done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(bound) == std::future_status::ready)
        return true;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

} // namespace karvo::test
