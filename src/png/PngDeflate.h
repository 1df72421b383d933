// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace karvo::png {

// Compresses one band of filtered rows into raw deflate blocks. Bands are compressed on their
// own and concatenated: every band but the last ends byte-aligned on an empty stored block
// (a sync flush), the last one ends the stream.
class BandDeflater {
public:
    enum class End { Band, Stream };

    virtual ~BandDeflater() = default;
    // Compresses the whole band on its own, appending to `out`. Throws std::bad_alloc when
    // `out` cannot grow.
    virtual bool add(const std::uint8_t* data, std::size_t size, End end,
                     std::vector<std::uint8_t>& out) = 0;
};

// Karvo's own: literals and runs of a repeated byte only, for noise-like bands (photos,
// gradients).
std::unique_ptr<BandDeflater> makeRunDeflater();
// Karvo's own: lazy hash-chain matching, for text and flat areas.
std::unique_ptr<BandDeflater> makeChainDeflater();
// zlib at the given level (1..9). `filtered` tunes it for filtered rows: it passes over the
// short matches that noise makes, which cost more than the literals they replace.
std::unique_ptr<BandDeflater> makeZlibDeflater(int level, bool filtered);

std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);
// Adler-32 of A followed by B, from those of A and B and B's length.
std::uint32_t adler32Combine(std::uint32_t a, std::uint32_t b, std::size_t sizeB);
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
std::uint32_t crc32Combine(std::uint32_t a, std::uint32_t b, std::size_t sizeB);

} // namespace karvo::png
