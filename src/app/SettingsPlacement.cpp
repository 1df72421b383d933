// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsPlacement.h"

namespace karvo {

// Picks a target screen from the pointer and works out the window's new origin, as pure arithmetic
// on the rectangles passed in. Screens are named by their index in the list, so the results hold
// only for that same list.
int screenOfWindow(const QList<PlacementScreen>& screens, const QRect& window) {
    int best = -1;
    long long bestArea = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect overlap = screens[i].geometry.intersected(window);
        const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
        // Strictly greater: on a tie the earlier screen wins, and without any overlap best stays
        // -1.
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int screenOfPointer(const QList<PlacementScreen>& screens, QPoint pointer) {
    if (screens.isEmpty())
        return -1;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // QRect::contains is half-open on the right and bottom edges, like the screens.
        if (screens[i].geometry.contains(pointer))
            return static_cast<int>(i);
    }
    return 0;
}

std::optional<QPoint> settingsWindowOrigin(const QList<PlacementScreen>& screens, QPoint pointer,
                                           const QRect& window, bool isNew) {
    const int target = screenOfPointer(screens, pointer);
    if (target < 0)
        return std::nullopt;
    // A new window skips this test and is centred even when it already lies on the target screen.
    if (!isNew && screenOfWindow(screens, window) == target)
        return std::nullopt;
    // For an available area at x 1920, 1920 wide, a window 450 wide goes to 1920 + 735 = 2655.
    const QRect area = screens[target].available;
    // Centred as a rectangle of real numbers would be, rounded down.
    return QPoint(area.x() + (area.width() - window.width()) / 2,
                  area.y() + (area.height() - window.height()) / 2);
}

} // namespace karvo
