// SPDX-License-Identifier: GPL-3.0-or-later
#include "png/PngMatch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace karvo::png {
namespace {

constexpr unsigned kHashBits = 15;
// Four bytes: three-byte matches of filtered rows are rarely worth their bits.
constexpr unsigned kHashedBytes = 4;
// Found to be best on rendered text and interfaces: a short chain, but lazy evaluation (it
// finds where the repeat of a glyph really starts) and insertion around every match.
constexpr unsigned kChain = 4;
constexpr unsigned kNiceLength = 32; // stop searching at a match this long
constexpr unsigned kGoodLength = 8;  // a quarter of the chain after a match this long
constexpr unsigned kLazyLength = 16; // no second look after a match this long
// Long matches (mostly runs of zeros) join the chains with their first and last bytes only:
// inserting every position costs a lot and finds little more.
constexpr unsigned kInsertedEnds = 8;

std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t hash(const std::uint8_t* p) {
    return (load32(p) * 2654435761u) >> (32 - kHashBits);
}

// How many of the first `limit` bytes of `a` and `b` are equal.
unsigned commonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned limit) {
    unsigned n = 0;
    for (; n + 8 <= limit; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, sizeof x);
        std::memcpy(&y, b + n, sizeof y);
        if (x != y)
            return n + static_cast<unsigned>(std::countr_zero(x ^ y)) / 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// How many of the first `limit` bytes equal `byte`.
std::size_t repeats(const std::uint8_t* data, std::size_t limit, std::uint8_t byte) {
    const std::uint64_t pattern = byte * 0x0101010101010101ull;
    std::size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + n, sizeof word);
        if (word != pattern)
            return n + static_cast<std::size_t>(std::countr_zero(word ^ pattern)) / 8;
    }
    while (n < limit && data[n] == byte)
        ++n;
    return n;
}

} // namespace

std::size_t findRuns(const std::uint8_t* data, std::size_t from, std::size_t size,
                     std::size_t maxTokens, std::vector<Match>& matches) {
    matches.clear();
    std::size_t i = std::max<std::size_t>(from, 1), tokens = i - from;
    auto run = [&](std::size_t at) {
        const std::size_t length =
            kMinMatch + repeats(data + at + kMinMatch,
                                std::min<std::size_t>(kMaxMatch, size - at) - kMinMatch,
                                data[at - 1]);
        matches.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint16_t>(length), 1});
        ++tokens;
        return at + length;
    };
#if defined(__SSE2__)
    // Sixteen places at a time: a run starts where a byte and the next two equal the one
    // before.
    while (i + 32 <= size && tokens < maxTokens) {
        auto same = [&](std::size_t at) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - 1));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)));
        };
        const std::uint32_t equal = same(i) | same(i + 16) << 16;
        const std::uint32_t starts = equal & (equal >> 1) & (equal >> 2) & 0xffff;
        if (starts == 0) {
            i += 16;
            tokens += 16;
            continue;
        }
        const unsigned skip = static_cast<unsigned>(std::countr_zero(starts));
        tokens += skip;
        i = run(i + skip);
    }
#endif
    while (i < size && tokens < maxTokens) {
        const std::uint8_t previous = data[i - 1];
        if (i + 3 <= size && data[i] == previous && data[i + 1] == previous &&
            data[i + 2] == previous) {
            i = run(i);
        } else {
            ++i;
            ++tokens;
        }
    }
    return std::min(i, size);
}

unsigned repeatsPerMille(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSample = 4096;
    std::array<std::uint32_t, 4096> last; // by hash of 8 bytes: a position + 1
    std::size_t tried = 0, repeated = 0;
    auto sample = [&](std::size_t from, std::size_t to) {
        last.fill(0);
        for (std::size_t p = from; p + 8 <= to; ++p) {
            std::uint64_t v;
            std::memcpy(&v, data + p, sizeof v);
            std::uint32_t& slot = last[(v * 0x9E3779B97F4A7C15ull) >> 52];
            const std::uint32_t seen = slot;
            slot = static_cast<std::uint32_t>(p + 1);
            if (v == (v & 0xff) * 0x0101010101010101ull)
                continue; // runs are found anyway
            ++tried;
            std::uint64_t w = 0;
            if (seen)
                std::memcpy(&w, data + seen - 1, sizeof w);
            repeated += seen && w == v;
        }
    };
    if (size <= 2 * kSample) {
        sample(0, size);
    } else {
        sample(0, kSample);
        sample(size / 2, size / 2 + kSample);
    }
    return tried ? static_cast<unsigned>(repeated * 1000 / tried) : 0;
}

ChainMatcher::ChainMatcher() : head_(std::size_t(1) << kHashBits), prev_(kWindow) {}

void ChainMatcher::reset() {
    std::fill(head_.begin(), head_.end(), 0);
}

inline std::uint32_t ChainMatcher::insert(const std::uint8_t* data, std::size_t pos) {
    std::uint32_t& slot = head_[hash(data + pos)];
    const std::uint32_t previous = slot;
    prev_[pos % kWindow] = previous;
    slot = static_cast<std::uint32_t>(pos + 1);
    return previous;
}

inline Match ChainMatcher::longest(const std::uint8_t* data, std::size_t pos, std::size_t size,
                                   std::uint32_t candidate, unsigned atLeast,
                                   unsigned chain) const {
    Match best{static_cast<std::uint32_t>(pos), 0, 0};
    const unsigned limit = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, size - pos));
    unsigned bestLength = std::max(atLeast, kHashedBytes - 1);
    if (bestLength >= limit)
        return best;
    const std::uint8_t* here = data + pos;
    const std::uint32_t first = load32(here);
    for (; candidate != 0 && chain > 0; --chain) {
        const std::size_t at = candidate - 1;
        if (pos - at > kWindow)
            break;
        const std::uint8_t* there = data + at;
        // The byte that would make it longer first: most candidates fail there.
        if (there[bestLength] == here[bestLength] && load32(there) == first) {
            const unsigned length =
                kHashedBytes +
                commonLength(there + kHashedBytes, here + kHashedBytes, limit - kHashedBytes);
            if (length > bestLength) {
                bestLength = length;
                best.length = static_cast<std::uint16_t>(length);
                best.distance = static_cast<std::uint16_t>(pos - at);
                if (length >= kNiceLength || length >= limit)
                    break;
            }
        }
        const std::uint32_t next = prev_[at % kWindow];
        if (next == 0 || next - 1 >= at)
            break; // the end of the chain, or a slot reused since
        candidate = next;
    }
    return best;
}

std::size_t ChainMatcher::find(const std::uint8_t* data, std::size_t from, std::size_t size,
                               std::size_t maxTokens, std::vector<Match>& matches) {
    matches.clear();
    std::size_t pos = from, tokens = 0;
    // Lazy evaluation: the match found at pos - 1, taken only if pos has no longer one.
    bool pending = false;
    Match previous{};
    auto take = [&](const Match& match) {
        matches.push_back(match);
        ++tokens;
        const std::size_t end = match.at + match.length;
        std::size_t p = match.at + 2; // match.at + 1 has joined already
        if (match.length > 2 * kInsertedEnds) {
            for (const std::size_t stop = match.at + kInsertedEnds; p < stop; ++p)
                insert(data, p);
            p = end - kInsertedEnds;
        }
        for (; p < end && p + kHashedBytes <= size; ++p)
            insert(data, p);
        return end;
    };
    while (pos < size) {
        if (tokens >= maxTokens && (!pending || previous.length == 0)) {
            tokens += pending; // pos - 1 is a literal
            pending = false;
            break;
        }
        Match current{static_cast<std::uint32_t>(pos), 0, 0};
        if (pos + kHashedBytes <= size) {
            const std::uint32_t candidate = insert(data, pos);
            if (!pending || previous.length < kLazyLength)
                current = longest(data, pos, size, candidate, pending ? previous.length : 0,
                                  pending && previous.length >= kGoodLength ? kChain / 4 : kChain);
        }
        if (pending && previous.length > 0 && current.length <= previous.length) {
            pos = take(previous);
            pending = false;
        } else {
            tokens += pending; // pos - 1 is a literal
            pending = true;
            previous = current;
            ++pos;
        }
    }
    if (pending) {
        if (previous.length > 0)
            pos = take(previous);
        else
            ++tokens;
    }
    return pos;
}

} // namespace karvo::png
