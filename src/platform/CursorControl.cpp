// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CursorControl.h"

#include <QGuiApplication>

namespace karvo {
namespace {

// Forwards to the override cursor stack that QGuiApplication keeps for the whole application, so
// each push needs its own pop.
class QtCursorControl final : public CursorControl {
public:
    void push(const QCursor& cursor) override { QGuiApplication::setOverrideCursor(cursor); }
    // Replaces the top cursor only; on an empty stack it does nothing.
    void set(const QCursor& cursor) override {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(cursor);
    }
    void pop() override {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

CursorControl& systemCursor() {
    static QtCursorControl control;
    return control;
}

} // namespace karvo
