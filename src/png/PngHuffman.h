// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace karvo::png {

// A copy of `length` (3..258) bytes from `distance` (1..32768) bytes back, at offset `at`.
struct Match {
    std::uint32_t at;
    std::uint16_t length;
    std::uint16_t distance;
};

constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kWindow = 32768;

// Deflate's back end: a band's bytes, given as matches and the literals between them, written
// as blocks with a Huffman code built for each block, or stored when that is smaller.
class BlockWriter {
public:
    // Tokens (literals and matches) per block: small blocks follow the statistics of the rows
    // closely.
    static constexpr std::size_t kBlockTokens = 32768;

    // Starts a band's output, appended to `out`. Throws std::bad_alloc when `out` cannot grow.
    void begin(std::vector<std::uint8_t>& out);
    // A block for `data[begin, end)`: the matches inside it, in order, and literals elsewhere.
    // Matches may reach back before `begin`, up to 32768 bytes. `orLiterals`: literals only,
    // if that is smaller (short runs in few values, as dithering leaves, cost more than the
    // one-bit literals they replace). Returns whether the matches were used.
    bool block(const std::uint8_t* data, std::size_t begin, std::size_t end, const Match* matches,
               std::size_t count, bool final, bool orLiterals = false);
    // Ends the band: byte-aligned, after an empty stored block (a sync flush) unless the last
    // block was final.
    void end(bool final);

private:
    void reserve(std::size_t bytes);
    void stored(const std::uint8_t* data, std::size_t size, bool final);

    std::vector<std::uint8_t>* out_ = nullptr;
    std::size_t used_ = 0;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    bool finished_ = false; // a final block was written
};

} // namespace karvo::png
