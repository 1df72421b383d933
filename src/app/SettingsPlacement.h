// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace karvo {

// A screen as placement sees it: all of it, and the part without panels and docks.
struct PlacementScreen {
    QRect geometry;
    QRect available;
};

// Where the settings window goes: on the first screen that holds the pointer (else the
// primary, the first of the list), centred in its available area, unless the window is
// already on that screen. Nothing when it stays where it is. A new window with no place of
// its own yet, which no user chose, is always centred.
std::optional<QPoint> settingsWindowOrigin(const QList<PlacementScreen>& screens, QPoint pointer,
                                           const QRect& window, bool isNew = false);

// The first screen that holds the pointer, else the primary (0); -1 when there is none.
int screenOfPointer(const QList<PlacementScreen>& screens, QPoint pointer);

// The screen that holds a window: the one it overlaps most; -1 when it overlaps none.
int screenOfWindow(const QList<PlacementScreen>& screens, const QRect& window);

} // namespace karvo
