// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <cmath>
#include <cstdlib>

namespace karvo {
namespace {

// Turns argument lists and one-line socket requests into Command values, and commands back into
// request lines. parseCommandLine decides by the first word and hands "text" to parseText;
// parseWireCommand maps a received line onto the same parser, so both routes share one set of
// checks. Bad input throws nothing: it comes back as a Command of kind usageError with the message
// in its error field, so callers must look at kind before using the rest.
Command usageError(std::string message) {
    Command c;
    c.kind = Command::Kind::usageError;
    c.error = std::move(message);
    return c;
}

// `text --from-file IMAGE [--scale S] [--json]`, after the command word.
Command parseText(const std::vector<std::string>& args) {
    Command c;
    c.kind = Command::Kind::text;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::string value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--from-file=a=b.png" gives the value "a=b.png". An
        // argument without leading dashes keeps its '=' and is refused below.
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        if (name == "--json" && !hasValue) {
            c.json = true;
            continue;
        }
        // "--json=1" also ends here: with a value attached it missed the flag test above, and is
        // reported whole as an unknown option.
        if (name != "--from-file" && name != "--scale")
            return usageError(arg.starts_with('-') ? "unknown option: " + arg
                                                   : "unexpected argument: " + arg);
        if (!hasValue) {
            if (i + 1 >= args.size())
                return usageError(name + " needs a value");
            // The next argument is taken whatever it looks like: "--from-file --json" reads an
            // image named "--json". Advancing i keeps the loop from parsing the value again.
            value = args[++i];
        }
        if (name == "--from-file") {
            if (value.empty())
                return usageError("--from-file needs an image file");
            c.imagePath = value;
        } else {
            char* end = nullptr;
            const double scale = std::strtod(value.c_str(), &end);
            // strtod stops at the first character it cannot use, so "2x" leaves end at 'x' and is
            // refused. The isfinite test is needed for "nan", which would pass both range
            // comparisons.
            if (value.empty() || *end != '\0' || !std::isfinite(scale) || scale <= 0 || scale > 16)
                return usageError("--scale needs a number above 0 (the screen's scale factor): " +
                                  value);
            c.scale = scale;
        }
    }
    if (c.imagePath.empty())
        return usageError("text needs --from-file IMAGE");
    return c;
}

} // namespace

const char* usageText() {
    return "Usage: karvo [command]\n"
           "\n"
           "Commands:\n"
           "  (none)                          start Karvo, or open the running one's settings\n"
           "  capture [--mode normal|image|text]\n"
           "                                  start a capture in the running instance,\n"
           "                                  starting one if none runs\n"
           "  quit                            end the running instance\n"
           "  text --from-file IMAGE [--scale S] [--json]\n"
           "                                  print the text of an image, as a text capture\n"
           "                                  would copy it (S: the screen's scale, default 1)\n"
           "\n"
           "Options:\n"
           "      --autostart                 start without opening the settings window (login)\n"
           "  -h, --help                      show this help\n"
           "  -v, --version                   show the version\n";
}

// Expects the arguments without the program name. An empty list leaves the default Command, which
// is reopen with autostart off.
Command parseCommandLine(const std::vector<std::string>& args) {
    Command c;
    size_t i = 0;
    if (i < args.size()) {
        const std::string& first = args[i];
        if (first == "-h" || first == "--help") {
            c.kind = Command::Kind::help;
            return args.size() == 1 ? c : usageError("unexpected argument: " + args[1]);
        }
        if (first == "-v" || first == "--version") {
            c.kind = Command::Kind::version;
            return args.size() == 1 ? c : usageError("unexpected argument: " + args[1]);
        }
        if (first == "--autostart") {
            c.autostart = true;
            return args.size() == 1 ? c : usageError("unexpected argument: " + args[1]);
        }
        if (first == "quit") {
            c.kind = Command::Kind::quit;
            return args.size() == 1 ? c : usageError("unexpected argument: " + args[1]);
        }
        if (first == "text")
            return parseText(args);
        if (first != "capture")
            return usageError(first.starts_with('-') ? "unknown option: " + first
                                                     : "unknown command: " + first);
        c.kind = Command::Kind::capture;
        // A repeated --mode is allowed and the last one wins, but each value must be a known name.
        for (i = 1; i < args.size(); ++i) {
            const std::string& arg = args[i];
            std::string value;
            if (arg == "--mode" || arg == "-m") {
                if (i + 1 >= args.size())
                    return usageError("--mode needs a value: normal, image or text");
                value = args[++i];
            } else if (arg.starts_with("--mode=")) {
                // "--mode=" is 7 characters long, so "--mode=image" leaves "image".
                value = arg.substr(7);
            } else {
                return usageError(arg.starts_with('-') ? "unknown option: " + arg
                                                       : "unexpected argument: " + arg);
            }
            const auto mode = captureModeFromName(value);
            if (!mode)
                return usageError("unknown mode: " + value + " (use normal, image or text)");
            c.mode = *mode;
        }
    }
    return c;
}

// Must stay in step with parseWireCommand, which compares these words exactly and expects a single
// space after "capture".
std::string Command::wireForm() const {
    switch (kind) {
    case Kind::capture:
        return std::string("capture ") + captureModeName(mode);
    case Kind::quit:
        return "quit";
    case Kind::reopen:
        return autostart ? "autostart" : "reopen";
    // Text, version, help and usageError have no request of their own; sent anyway, they would
    // arrive as a plain reopen.
    default:
        return "reopen";
    }
}

std::optional<std::string> requestLine(std::string_view received, size_t maxLine) {
    const size_t nl = received.find('\n');
    // The newline is not counted: with maxLine 4, "quit\n" passes and "reopen\n" does not. A line
    // that is too long and one still incomplete both give nullopt, so the caller must tell them
    // apart by the size received.
    if (nl == std::string_view::npos || nl > maxLine)
        return std::nullopt;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0;
    size_t e = nl;
    while (b < e && space(received[b]))
        ++b;
    while (e > b && space(received[e - 1]))
        --e;
    // " quit\r\n" becomes "quit". A blank line gives an empty string, not nullopt, and
    // parseWireCommand then refuses it as unknown.
    return std::string(received.substr(b, e - b));
}

// Accepts only what wireForm can produce, so a request for text or help ends as a usageError.
Command parseWireCommand(const std::string& line) {
    if (line == "quit")
        return parseCommandLine({"quit"});
    if (line == "reopen")
        return Command{};
    if (line == "autostart")
        return parseCommandLine({"--autostart"});
    if (line.starts_with("capture ")) {
        // "capture " is 8 characters. Everything after it travels as one argument, so "capture
        // image --json" looks up the mode "image --json" and cannot add options.
        return parseCommandLine({"capture", "--mode", line.substr(8)});
    }
    return usageError("unknown request: " + line);
}

} // namespace karvo
