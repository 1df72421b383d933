// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace karvo {

// What finishing a selection does. Raw values are stored and passed by callers.
enum class CaptureMode : std::uint8_t {
    normal = 0,
    copyImage = 1,
    copyText = 2,
};

// Command-line names: "normal", "image", "text".
std::optional<CaptureMode> captureModeFromName(std::string_view name);
const char* captureModeName(CaptureMode mode);

} // namespace karvo
