// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Log.h"

#include <cstdio>

namespace karvo {
namespace {

std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}

} // namespace

void printLine(const QString& line) {
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setLineSink(std::function<void(const QString&)> s) {
    sink() = std::move(s);
}

} // namespace karvo
