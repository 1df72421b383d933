// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CaptureMode.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvo {

// What one `karvo` invocation asks for. Parsed without Qt: the forwarding process must not
// pay for building a GUI.
struct Command {
    enum class Kind { reopen, capture, quit, text, version, help, usageError };
    Kind kind = Kind::reopen;
    CaptureMode mode = CaptureMode::normal;
    // reopen only: started at login (or by D-Bus activation), so no window opens by itself.
    bool autostart = false;
    std::string error; // for usageError
    // For text: read this image in this process, taken at this screen scale.
    std::string imagePath;
    double scale = 1.0;
    bool json = false;

    // The line sent to the running instance ("capture image", "quit", "reopen").
    std::string wireForm() const;
};

Command parseCommandLine(const std::vector<std::string>& args);
Command parseWireCommand(const std::string& line);
// The request in what a client sent the instance socket: its first line, without the
// surrounding blanks; nothing until a whole line of at most `maxLine` bytes has come.
std::optional<std::string> requestLine(std::string_view received, size_t maxLine);
const char* usageText();

} // namespace karvo
