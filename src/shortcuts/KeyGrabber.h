// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>

namespace karvo {

// A physical key with modifiers (KeyModifier bits), as the OS grabs it.
struct KeyCombination {
    int evdevCode = 0;
    std::uint32_t modifiers = 0;

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

// The desktop's system-wide key grab: while a combination is grabbed, its presses and
// releases come here instead of to the focused window. X11 has one in platform/x11.
class KeyGrabber {
public:
    enum class Result { grabbed, taken, failed };

    virtual ~KeyGrabber() = default;

    virtual Result grab(const KeyCombination& combination) = 0;
    virtual void ungrab(const KeyCombination& combination) = 0;
    // Called once per release of a grabbed combination's key after its press: a held key's
    // repeats neither press again nor release.
    virtual void setReleaseHandler(std::function<void(const KeyCombination&)> handler) = 0;
};

} // namespace karvo
