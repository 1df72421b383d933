// SPDX-License-Identifier: GPL-3.0-or-later
#include "png/PngHuffman.h"

#include "png/PngFilter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the bit writer assumes little endian");

namespace karvo::png {
namespace {

constexpr unsigned kLitLenSymbols = 286; // 0..255 literals, 256 end of block, 257..285 lengths
constexpr unsigned kDistSymbols = 30;
constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kMaxCodeLengthBits = 7;

// Length symbols: for a length of 3..258, the symbol, its extra bits and their value.
struct LengthCode {
    std::uint16_t symbol;
    std::uint8_t extraBits;
    std::uint8_t extra;
};
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                     4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code length code's lengths are written.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr std::array<LengthCode, 256> makeLengthCodes() {
    std::array<LengthCode, 256> codes{};
    for (unsigned s = 0; s < kLengthBase.size(); ++s) {
        const unsigned last = s + 1 < kLengthBase.size() ? kLengthBase[s + 1] - 1u : 258u;
        for (unsigned length = kLengthBase[s]; length <= last && length <= 258; ++length)
            codes[length - 3] = {static_cast<std::uint16_t>(257 + s), kLengthExtra[s],
                                 static_cast<std::uint8_t>(length - kLengthBase[s])};
    }
    return codes;
}
constexpr std::array<LengthCode, 256> kLengthCodes = makeLengthCodes();

unsigned distanceSymbol(unsigned distance) {
    // Two symbols per power of two above 4.
    if (distance <= 4)
        return distance - 1;
    const unsigned d = distance - 1;
    const unsigned top = static_cast<unsigned>(std::bit_width(d)) - 1; // >= 2
    return 2 * top + ((d >> (top - 1)) & 1);
}

// Lengths of an optimal prefix code for the counts, at most `limit` bits, 0 for unused
// symbols. Ties are broken by symbol, so the code depends on the counts alone.
void codeLengths(const std::uint32_t* counts, unsigned n, unsigned limit, std::uint8_t* lengths) {
    std::array<std::uint32_t, kLitLenSymbols> order{};
    unsigned used = 0;
    for (unsigned s = 0; s < n; ++s) {
        lengths[s] = 0;
        if (counts[s])
            order[used++] = s;
    }
    if (used == 0)
        return;
    if (used == 1) {
        // Two codes of one bit: some decoders refuse a code with a single symbol.
        lengths[order[0]] = 1;
        lengths[order[0] == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(order.begin(), order.begin() + used, [&](std::uint32_t a, std::uint32_t b) {
        return counts[a] != counts[b] ? counts[a] < counts[b] : a < b;
    });

    // Moffat and Katajainen's in-place construction: weights in, depths out.
    std::array<std::uint32_t, kLitLenSymbols> a{};
    for (unsigned i = 0; i < used; ++i)
        a[i] = counts[order[i]];
    const int m = static_cast<int>(used);
    a[0] += a[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < m - 1; ++next) {
        if (leaf >= m || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= m || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    a[m - 2] = 0;
    for (int next = m - 3; next >= 0; --next)
        a[next] = a[a[next]] + 1;
    int available = 1, taken = 0, depth = 0;
    root = m - 2;
    int next = m - 1;
    while (available > 0) {
        while (root >= 0 && static_cast<int>(a[root]) == depth) {
            ++taken;
            --root;
        }
        while (available > taken) {
            a[next--] = static_cast<std::uint32_t>(depth);
            --available;
        }
        available = 2 * taken;
        ++depth;
        taken = 0;
    }

    // Cap the depths: count the codes per length, the long ones at the limit, then split
    // shorter codes until the Kraft sum fits again.
    std::array<unsigned, 32> perLength{};
    for (unsigned i = 0; i < used; ++i)
        ++perLength[std::min<std::uint32_t>(a[i], limit)];
    std::uint32_t kraft = 0;
    for (unsigned l = 1; l <= limit; ++l)
        kraft += perLength[l] << (limit - l);
    while (kraft > (1u << limit)) {
        --perLength[limit];
        for (unsigned l = limit - 1; l > 0; --l) {
            if (perLength[l]) {
                --perLength[l];
                perLength[l + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // The rarest symbols get the longest codes.
    unsigned i = 0;
    for (unsigned l = limit; l > 0; --l)
        for (unsigned k = 0; k < perLength[l]; ++k)
            lengths[order[i++]] = static_cast<std::uint8_t>(l);
}

constexpr std::array<std::uint8_t, 256> makeReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (b & (1u << bit))
                table[b] |= static_cast<std::uint8_t>(0x80u >> bit);
    return table;
}
constexpr std::array<std::uint8_t, 256> kReversedBytes = makeReversedBytes();

// Canonical codes for the lengths, bit-reversed: deflate sends codes from their top bit
// while the bit writer fills from the bottom.
void canonicalCodes(const std::uint8_t* lengths, unsigned n, std::uint16_t* codes) {
    std::array<unsigned, kMaxCodeBits + 1> perLength{};
    for (unsigned s = 0; s < n; ++s)
        ++perLength[lengths[s]];
    perLength[0] = 0;
    std::array<unsigned, kMaxCodeBits + 1> next{};
    unsigned code = 0;
    for (unsigned l = 1; l <= kMaxCodeBits; ++l) {
        code = (code + perLength[l - 1]) << 1;
        next[l] = code;
    }
    for (unsigned s = 0; s < n; ++s) {
        const unsigned l = lengths[s];
        const unsigned c = l ? next[l]++ : 0;
        const unsigned reversed = unsigned(kReversedBytes[c & 0xff]) << 8 | kReversedBytes[c >> 8];
        codes[s] = static_cast<std::uint16_t>(reversed >> (16 - l));
    }
}

// The code length sequence of a dynamic block header, run-length coded with symbols 16
// (repeat the previous length), 17 and 18 (runs of zeros).
struct CodeLengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
};
constexpr std::array<std::uint8_t, 19> kCodeLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                               0, 0, 0, 0, 0, 0, 2, 3, 7};

unsigned runLengthCode(const std::uint8_t* lengths, unsigned n, CodeLengthSymbol* out) {
    unsigned count = 0;
    for (unsigned i = 0; i < n;) {
        const std::uint8_t v = lengths[i];
        unsigned run = 1;
        while (i + run < n && lengths[i + run] == v)
            ++run;
        i += run;
        if (v == 0) {
            for (; run >= 11; run -= std::min(run, 138u))
                out[count++] = {18, static_cast<std::uint8_t>(std::min(run, 138u) - 11)};
            if (run >= 3) {
                out[count++] = {17, static_cast<std::uint8_t>(run - 3)};
                run = 0;
            }
        } else {
            out[count++] = {v, 0};
            --run;
            for (; run >= 3; run -= std::min(run, 6u))
                out[count++] = {16, static_cast<std::uint8_t>(std::min(run, 6u) - 3)};
        }
        for (; run > 0; --run)
            out[count++] = {v, 0};
    }
    return count;
}

// Bits kept in registers while a block is written; the owner's state is loaded before and
// stored after, as stores through the byte pointer could otherwise alias it.
struct BitSink {
    std::uint8_t* at;
    std::uint64_t bits;
    unsigned count;

    void put(std::uint64_t value, unsigned n) {
        bits |= value << count;
        count += n;
    }
    // Writes the whole bytes; 8 bytes of room must follow `at`.
    void flush() {
        std::memcpy(at, &bits, sizeof bits);
        const unsigned bytes = count >> 3;
        at += bytes;
        bits >>= bytes * 8;
        count &= 7;
    }
};

// The literal counts of `data[begin, end)` outside the matches, and the counts of the
// matches' length and distance symbols; returns the extra bits the matches take.
std::uint64_t countSymbols(const std::uint8_t* data, std::size_t begin, std::size_t end,
                           const Match* matches, std::size_t count, std::uint32_t* litCounts,
                           std::uint32_t* distCounts) {
    // Four tables in turn, so that a run of one value does not wait on one counter.
    std::uint32_t literals[4][256] = {};
    std::uint64_t extraBits = 0;
    std::size_t at = begin;
    for (std::size_t m = 0;; ++m) {
        const std::size_t to = m < count ? matches[m].at : end;
        std::size_t i = at;
        for (; i + 4 <= to; i += 4) {
            ++literals[0][data[i]];
            ++literals[1][data[i + 1]];
            ++literals[2][data[i + 2]];
            ++literals[3][data[i + 3]];
        }
        for (; i < to; ++i)
            ++literals[0][data[i]];
        if (m == count)
            break;
        const LengthCode& code = kLengthCodes[matches[m].length - 3];
        ++litCounts[code.symbol];
        const unsigned d = distanceSymbol(matches[m].distance);
        ++distCounts[d];
        extraBits += code.extraBits + kDistExtra[d];
        at = to + matches[m].length;
    }
    for (unsigned v = 0; v < 256; ++v)
        litCounts[v] = literals[0][v] + literals[1][v] + literals[2][v] + literals[3][v];
    litCounts[kEndOfBlock] = 1;
    return extraBits;
}

// A block's codes as the symbol writer reads them: code bits low, bit count high.
struct BlockCodes {
    std::uint32_t literals[256]; // count in bits 16..
    std::uint32_t lengths[256];  // by length - 3, extra bits included; count in bits 24..
    std::uint32_t distances[30]; // without extra bits; count in bits 16..
};

// Writes the literals and matches of `data[begin, end)`. Works on copies of the sink and the
// codes: stores through the output pointer could alias anything else.
[[gnu::always_inline]] inline void putSymbolsInline(BitSink& target, const std::uint8_t* data,
                                                    std::size_t begin, std::size_t end,
                                                    const Match* matches, std::size_t count,
                                                    const BlockCodes& blockCodes) {
    const BlockCodes codes = blockCodes;
    BitSink sink = target;
    std::size_t at = begin;
    for (std::size_t m = 0;; ++m) {
        const std::size_t to = m < count ? matches[m].at : end;
        std::size_t i = at;
        // Three literals of at most 15 bits fit between two flushes.
        for (; i + 3 <= to; i += 3) {
            const std::uint32_t a = codes.literals[data[i]], b = codes.literals[data[i + 1]],
                                c = codes.literals[data[i + 2]];
            sink.put(a & 0xffff, a >> 16);
            sink.put(b & 0xffff, b >> 16);
            sink.put(c & 0xffff, c >> 16);
            sink.flush();
        }
        for (; i < to; ++i) {
            const std::uint32_t a = codes.literals[data[i]];
            sink.put(a & 0xffff, a >> 16);
        }
        sink.flush();
        if (m == count)
            break;
        const unsigned distance = matches[m].distance;
        const std::uint32_t length = codes.lengths[matches[m].length - 3];
        sink.put(length & 0xffffff, length >> 24);
        const unsigned d = distanceSymbol(distance);
        const std::uint32_t code = codes.distances[d];
        sink.put((code & 0xffff) | (std::uint64_t(distance - kDistBase[d]) << (code >> 16)),
                 (code >> 16) + kDistExtra[d]);
        sink.flush();
        at = to + matches[m].length;
    }
    target = sink;
}

void putSymbolsBaseline(BitSink& target, const std::uint8_t* data, std::size_t begin,
                        std::size_t end, const Match* matches, std::size_t count,
                        const BlockCodes& codes) {
    putSymbolsInline(target, data, begin, end, matches, count, codes);
}

#if defined(__x86_64__)
// The same with BMI2's shifts, which take their count from any register: the bit writer is
// mostly variable shifts.
__attribute__((target("bmi2"))) void putSymbolsBmi2(BitSink& target, const std::uint8_t* data,
                                                    std::size_t begin, std::size_t end,
                                                    const Match* matches, std::size_t count,
                                                    const BlockCodes& codes) {
    putSymbolsInline(target, data, begin, end, matches, count, codes);
}
#endif

void putSymbols(BitSink& target, const std::uint8_t* data, std::size_t begin, std::size_t end,
                const Match* matches, std::size_t count, const BlockCodes& codes) {
#if defined(__x86_64__)
    static const bool bmi2 = __builtin_cpu_supports("bmi2");
    if (bmi2 && simdAllowed(SimdLevel::Avx2))
        return putSymbolsBmi2(target, data, begin, end, matches, count, codes);
#endif
    putSymbolsBaseline(target, data, begin, end, matches, count, codes);
}

// A block's dynamic codes and their cost.
struct DynamicBlock {
    std::array<std::uint8_t, kLitLenSymbols> litLengths{};
    std::array<std::uint8_t, kDistSymbols> distLengths{};
    unsigned litUsed = kLitLenSymbols;
    unsigned distUsed = kDistSymbols;
    std::array<CodeLengthSymbol, kLitLenSymbols + kDistSymbols> header{};
    unsigned headerCount = 0;
    std::array<std::uint8_t, 19> clLengths{};
    unsigned clUsed = 19;
    std::uint64_t bits = 0; // the whole block, header included
};

DynamicBlock planBlock(const std::uint8_t* data, std::size_t begin, std::size_t end,
                       const Match* matches, std::size_t count) {
    DynamicBlock plan;
    // Symbol counts, and the extra bits that lengths and distances add.
    std::array<std::uint32_t, kLitLenSymbols> litCounts{};
    std::array<std::uint32_t, kDistSymbols> distCounts{};
    const std::uint64_t extraBits =
        countSymbols(data, begin, end, matches, count, litCounts.data(), distCounts.data());
    codeLengths(litCounts.data(), kLitLenSymbols, kMaxCodeBits, plan.litLengths.data());
    codeLengths(distCounts.data(), kDistSymbols, kMaxCodeBits, plan.distLengths.data());
    while (plan.litUsed > 257 && plan.litLengths[plan.litUsed - 1] == 0)
        --plan.litUsed;
    while (plan.distUsed > 1 && plan.distLengths[plan.distUsed - 1] == 0)
        --plan.distUsed;
    // The header sends both codes' lengths as one sequence.
    std::array<std::uint8_t, kLitLenSymbols + kDistSymbols> lengths{};
    std::copy_n(plan.litLengths.begin(), plan.litUsed, lengths.begin());
    std::copy_n(plan.distLengths.begin(), plan.distUsed, lengths.begin() + plan.litUsed);
    plan.headerCount =
        runLengthCode(lengths.data(), plan.litUsed + plan.distUsed, plan.header.data());
    std::array<std::uint32_t, 19> clCounts{};
    for (unsigned i = 0; i < plan.headerCount; ++i)
        ++clCounts[plan.header[i].symbol];
    codeLengths(clCounts.data(), 19, kMaxCodeLengthBits, plan.clLengths.data());
    while (plan.clUsed > 4 && plan.clLengths[kCodeLengthOrder[plan.clUsed - 1]] == 0)
        --plan.clUsed;

    plan.bits = 3 + 5 + 5 + 4 + 3 * plan.clUsed + extraBits;
    for (unsigned i = 0; i < plan.headerCount; ++i)
        plan.bits +=
            plan.clLengths[plan.header[i].symbol] + kCodeLengthExtraBits[plan.header[i].symbol];
    for (unsigned s = 0; s < kLitLenSymbols; ++s)
        plan.bits += std::uint64_t(litCounts[s]) * plan.litLengths[s];
    for (unsigned d = 0; d < kDistSymbols; ++d)
        plan.bits += std::uint64_t(distCounts[d]) * plan.distLengths[d];
    return plan;
}

std::uint64_t storedBits(std::size_t size) {
    return (size + 5 * (size / 65535 + 1)) * 8 + 7;
}

} // namespace

void BlockWriter::begin(std::vector<std::uint8_t>& out) {
    out_ = &out;
    used_ = out.size();
    bits_ = 0;
    count_ = 0;
    finished_ = false;
}

void BlockWriter::reserve(std::size_t bytes) {
    // Room for the 8-byte stores of the last flush too.
    const std::size_t needed = used_ + bytes + 16;
    if (out_->size() < needed)
        out_->resize(std::max(needed, out_->size() + out_->size() / 2));
}

bool BlockWriter::block(const std::uint8_t* data, std::size_t begin, std::size_t end,
                        const Match* matches, std::size_t count, bool final, bool orLiterals) {
    DynamicBlock plan = planBlock(data, begin, end, matches, count);
    if (orLiterals && count > 0) {
        DynamicBlock literals = planBlock(data, begin, end, nullptr, 0);
        if (literals.bits < plan.bits) {
            plan = literals;
            count = 0;
        }
    }
    const std::uint64_t bits = plan.bits;
    const std::size_t size = end - begin;
    if (bits >= storedBits(size)) {
        stored(data + begin, size, final);
        finished_ = final;
        return false;
    }
    const std::uint8_t* litLengths = plan.litLengths.data();
    const auto& distLengths = plan.distLengths;
    const auto& clLengths = plan.clLengths;
    const auto& header = plan.header;
    const unsigned litUsed = plan.litUsed, distUsed = plan.distUsed, clUsed = plan.clUsed,
                   headerCount = plan.headerCount;

    reserve(static_cast<std::size_t>(bits / 8) + 8);
    std::array<std::uint16_t, kLitLenSymbols> litCodes{};
    std::array<std::uint16_t, kDistSymbols> distCodes{};
    std::array<std::uint16_t, 19> clCodes{};
    canonicalCodes(litLengths, kLitLenSymbols, litCodes.data());
    canonicalCodes(distLengths.data(), kDistSymbols, distCodes.data());
    canonicalCodes(clLengths.data(), 19, clCodes.data());

    BitSink sink{out_->data() + used_, bits_, count_};
    sink.put(final ? 1 : 0, 1);
    sink.put(2, 2); // dynamic Huffman codes
    sink.put(litUsed - 257, 5);
    sink.put(distUsed - 1, 5);
    sink.put(clUsed - 4, 4);
    sink.flush();
    for (unsigned k = 0; k < clUsed; ++k) {
        sink.put(clLengths[kCodeLengthOrder[k]], 3);
        sink.flush();
    }
    for (unsigned i = 0; i < headerCount; ++i) {
        const unsigned s = header[i].symbol;
        sink.put(clCodes[s], clLengths[s]);
        sink.put(header[i].extra, kCodeLengthExtraBits[s]);
        sink.flush();
    }

    BlockCodes codes;
    for (unsigned v = 0; v < 256; ++v)
        codes.literals[v] = litCodes[v] | (unsigned(litLengths[v]) << 16);
    for (unsigned l = 0; l < 256; ++l) {
        const LengthCode& code = kLengthCodes[l];
        codes.lengths[l] =
            (litCodes[code.symbol] | (unsigned(code.extra) << litLengths[code.symbol])) |
            unsigned(litLengths[code.symbol] + code.extraBits) << 24;
    }
    for (unsigned d = 0; d < kDistSymbols; ++d)
        codes.distances[d] = distCodes[d] | unsigned(distLengths[d]) << 16;
    putSymbols(sink, data, begin, end, matches, count, codes);
    sink.put(litCodes[kEndOfBlock], litLengths[kEndOfBlock]);
    sink.flush();
    used_ = static_cast<std::size_t>(sink.at - out_->data());
    bits_ = sink.bits;
    count_ = sink.count;
    finished_ = final;
    return count > 0;
}

void BlockWriter::stored(const std::uint8_t* data, std::size_t size, bool final) {
    reserve(size + 5 * (size / 65535 + 1) + 8);
    BitSink sink{out_->data() + used_, bits_, count_};
    std::size_t at = 0;
    do {
        const std::size_t chunk = std::min<std::size_t>(size - at, 65535);
        const bool last = at + chunk == size;
        sink.put(final && last ? 1 : 0, 1);
        sink.put(0, 2); // stored
        sink.put(0, (8 - sink.count % 8) % 8);
        sink.put(chunk | ((chunk ^ 0xffff) << 16), 32);
        sink.flush();
        if (chunk)
            std::memcpy(sink.at, data + at, chunk);
        sink.at += chunk;
        at += chunk;
    } while (at < size);
    used_ = static_cast<std::size_t>(sink.at - out_->data());
    bits_ = sink.bits;
    count_ = sink.count;
}

void BlockWriter::end(bool final) {
    if (!final || !finished_)
        stored(nullptr, 0, final);
    reserve(8);
    BitSink sink{out_->data() + used_, bits_, count_};
    sink.put(0, (8 - sink.count % 8) % 8);
    sink.flush();
    used_ = static_cast<std::size_t>(sink.at - out_->data());
    bits_ = 0;
    count_ = 0;
    out_->resize(used_);
}

} // namespace karvo::png
