// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Log.h"

#include <QStringList>

#include <mutex>

namespace karvo::test {

// The diagnostic lines written while it lives, from whichever thread wrote them.
class CapturedLines {
public:
    CapturedLines() {
        setLineSink([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    ~CapturedLines() { setLineSink({}); }
    CapturedLines(const CapturedLines&) = delete;
    CapturedLines& operator=(const CapturedLines&) = delete;

    QStringList lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace karvo::test
