// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "png/PngHuffman.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace karvo::png {

// The matchers in front of the block writer. Both take a band's bytes in pieces of about
// `maxTokens` literals and matches (one block each): `data[from, size)`, the bytes before
// `from` being history they may refer to. They return where the piece ends.

// Runs of a repeated byte as matches at distance 1, literals elsewhere: on filtered photos and
// gradients, whose residuals are noise with short runs, about as small as searching for
// matches, and many times faster.
std::size_t findRuns(const std::uint8_t* data, std::size_t from, std::size_t size,
                     std::size_t maxTokens, std::vector<Match>& matches);

// The share, per mille, of places in two samples of the band (its start and its middle) where
// the next 8 bytes, other than a run of one value, occurred before: high for rendered text
// even where few residuals are zero, about nothing for photos.
unsigned repeatsPerMille(const std::uint8_t* data, std::size_t size);

// Hash chains with one step of lazy evaluation, as zlib's middle levels do, tuned for
// filtered screen content: text and flat areas, where the glyphs repeat and long runs of zero
// residuals cover most of the rows.
class ChainMatcher final {
public:
    // Throws std::bad_alloc.
    ChainMatcher();

    // Forgets the history: the next piece starts a band.
    void reset();
    std::size_t find(const std::uint8_t* data, std::size_t from, std::size_t size,
                     std::size_t maxTokens, std::vector<Match>& matches);

private:
    // The head of `pos`'s chain before `pos` joins it (0 for none, else a position + 1).
    std::uint32_t insert(const std::uint8_t* data, std::size_t pos);
    // The longest match at `pos` longer than `atLeast`, walking `chain` candidates from
    // `candidate`; length 0 when none.
    Match longest(const std::uint8_t* data, std::size_t pos, std::size_t size,
                  std::uint32_t candidate, unsigned atLeast, unsigned chain) const;

    std::vector<std::uint32_t> head_; // by hash of four bytes
    std::vector<std::uint32_t> prev_; // by position modulo the window
};

} // namespace karvo::png
