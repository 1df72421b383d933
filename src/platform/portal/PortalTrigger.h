// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcuts/Shortcut.h"

#include <QString>

namespace karvo {

// A recorded combination in the form the global-shortcuts portal takes as a preferred
// trigger: xkbcommon modifier names and the key's keysym name joined by "+", as
// "CTRL+SHIFT+a" or "LOGO+F5". The key is named as on a US layout, where the stored positions
// come from. Empty for a key without a name there.
QString portalTrigger(const Shortcut& shortcut);

} // namespace karvo
