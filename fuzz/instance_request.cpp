// SPDX-License-Identifier: GPL-3.0-or-later
// What a client writes to the instance socket: the framing of the request line, then the
// request. Whatever the bytes, a request is understood or refused, and one understood means
// the same when sent again in its wire form.
#include "app/CommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace karvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    // A small limit as well as the socket's, so that the fuzzer reaches the long-line refusal.
    for (const std::size_t limit : {std::size_t{4096}, std::size_t{16}}) {
        const std::optional<std::string> line = requestLine(received, limit);
        if (!line)
            continue;
        if (line->size() > limit || line->find('\n') != std::string::npos)
            std::abort();
        const Command command = parseWireCommand(*line);
        if (command.kind == Command::Kind::usageError) {
            if (command.error.empty())
                std::abort();
            continue;
        }
        const Command again = parseWireCommand(command.wireForm());
        if (again.kind != command.kind || again.mode != command.mode ||
            again.autostart != command.autostart)
            std::abort();
    }
    return 0;
}
