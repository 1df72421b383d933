// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>

namespace karvo {

// The overlays' crosshair: the "cross-cursor" resource with its hot spot at the centre, or
// the system crosshair when the resource is missing. A new cursor on every call.
QCursor crossCursor();

} // namespace karvo
