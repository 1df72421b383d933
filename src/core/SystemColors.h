// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// The named system colours, with the values of the standard palette other platforms use, so
// that an exported image looks the same everywhere.
namespace karvo::systemColor {

inline constexpr QColor blue{0, 122, 255};
inline constexpr QColor red{255, 59, 48};
inline constexpr QColor orange{255, 149, 0};
inline constexpr QColor yellow{255, 204, 0};
inline constexpr QColor green{52, 199, 89};
inline constexpr QColor purple{175, 82, 222};
inline constexpr QColor white{255, 255, 255};
inline constexpr QColor black{0, 0, 0};

} // namespace karvo::systemColor
