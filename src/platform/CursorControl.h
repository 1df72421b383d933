// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>

namespace karvo {

// The application-wide cursor stack.
class CursorControl {
public:
    virtual ~CursorControl() = default;
    virtual void push(const QCursor& cursor) = 0;
    virtual void set(const QCursor& cursor) = 0;
    virtual void pop() = 0;
};

CursorControl& systemCursor();

} // namespace karvo
