// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/OCRService.h"

namespace karvo {

// Out of line so the vtable has one home.
OCRService::~OCRService() = default;

} // namespace karvo
