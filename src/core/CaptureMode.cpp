// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CaptureMode.h"

namespace karvo {

std::optional<CaptureMode> captureModeFromName(std::string_view name) {
    if (name == "normal")
        return CaptureMode::normal;
    if (name == "image")
        return CaptureMode::copyImage;
    if (name == "text")
        return CaptureMode::copyText;
    return std::nullopt;
}

const char* captureModeName(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::normal:
        return "normal";
    case CaptureMode::copyImage:
        return "image";
    case CaptureMode::copyText:
        return "text";
    }
    return "normal";
}

} // namespace karvo
