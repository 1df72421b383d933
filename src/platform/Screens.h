// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/DisplayScreen.h"

#include <QList>
#include <QPointF>
#include <optional>

namespace karvo {

// The display list, the main display and the pointer, in global points.
class ScreenProvider {
public:
    virtual ~ScreenProvider() = default;
    virtual QList<DisplayScreen> screens() const = 0; // platform order, primary first
    virtual std::optional<DisplayScreen> mainScreen() const = 0;
    virtual QPointF pointerPosition() const = 0;
};

// QScreen-backed provider of the program.
ScreenProvider& systemScreens();
DisplayScreen displayScreenFor(QScreen* screen);

} // namespace karvo
