// SPDX-License-Identifier: GPL-3.0-or-later
#include "png/PngFilter.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Rows are handled as bytes of 0xAARRGGBB words: B, G, R, A in memory.
static_assert(std::endian::native == std::endian::little, "the row filters assume little endian");

namespace karvo::png {
namespace {

// Highest level the run-time dispatch may pick. Relaxed access is enough because no other data is
// published through it. The SSE2 code is chosen at compile time and does not look at it.
std::atomic<SimdLevel> simdCeiling{SimdLevel::Avx2};

// Distance to the left neighbour in the working rows, for RGB output too. Each channel is
// predicted from its own channel alone, so dropping the alpha residuals afterwards gives the same
// bytes as filtering packed 3-byte pixels.
constexpr std::size_t kBytesPerPixel = 4;

// The estimate is a + b - c, and the distances to it simplify to the three below: |b - c| for a,
// |a - c| for b. Ties go to a, then b, then c; a decoder uses the same order, so changing it would
// corrupt the image. For a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is returned.
inline int paethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// One residual byte from the left (a), upper (b) and upper-left (c) neighbours. The first pixel
// has nothing to its left, so a and c count as 0. `prev` must be a readable row even at the top of
// the image.
template <FilterType F>
inline std::uint8_t residualAt(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t i) {
    const int x = cur[i];
    const int a = i >= kBytesPerPixel ? cur[i - kBytesPerPixel] : 0;
    const int b = prev[i];
    const int c = i >= kBytesPerPixel ? prev[i - kBytesPerPixel] : 0;
    int predicted = 0;
    if constexpr (F == FilterType::Sub)
        predicted = a;
    else if constexpr (F == FilterType::Up)
        predicted = b;
    else if constexpr (F == FilterType::Average)
        predicted = (a + b) >> 1;
    else if constexpr (F == FilterType::Paeth)
        predicted = paethPredictor(a, b, c);
    // Wraps modulo 256, which the decoder undoes: 5 predicted as 10 gives 251, and 251 + 10 wraps
    // back to 5.
    return static_cast<std::uint8_t>(x - predicted);
}

#if defined(__SSE2__)

// Unaligned, because neighbours are loaded from 4 bytes before the current block.
inline __m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// SSE2 has no 16-bit absolute value, so this takes the larger of v and -v.
inline __m128i abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Each mask lane must be all ones or all zeros, as the compare instructions produce; a mixed lane
// would blend bits of both values.
inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Paeth on eight 16-bit lanes.
inline __m128i paeth8(__m128i a, __m128i b, __m128i c) {
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(bc);
    const __m128i pb = abs16(ac);
    // (b - c) + (a - c) equals a + b - 2c. It is at most 510 in magnitude, well within a 16-bit
    // lane.
    const __m128i pc = abs16(_mm_add_epi16(bc, ac));
    // SSE2 compares signed words for greater, not for less or equal, so the scalar tests are
    // inverted: a loses only when pa is strictly larger than pb or pc. Ties thus fall as in
    // paethPredictor.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i bOrC = select(_mm_cmpgt_epi16(pb, pc), c, b);
    return select(notA, bOrC, a);
}

// Differences of bytes do not fit in 8 bits, so each half is widened with zeros and narrowed
// again. The saturating pack changes nothing, as every lane holds one of the input bytes.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo =
        paeth8(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z), _mm_unpacklo_epi8(c, z));
    const __m128i hi =
        paeth8(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z), _mm_unpackhi_epi8(c, z));
    return _mm_packus_epi16(lo, hi);
}

// Residuals of the 16 bytes at i (i a multiple of 16).
template <FilterType F>
inline __m128i residual16(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t i) {
    const __m128i x = load(cur + i);
    if constexpr (F == FilterType::None) {
        return x;
    } else {
        // At the row start a load from 4 bytes earlier would read outside the row. Shifting the
        // block up by one pixel instead puts zeros in the first pixel's place, the same neighbour
        // that residualAt uses.
        const __m128i a = i ? load(cur + i - kBytesPerPixel) : _mm_slli_si128(x, 4);
        if constexpr (F == FilterType::Sub)
            return _mm_sub_epi8(x, a);
        const __m128i b = load(prev + i);
        if constexpr (F == FilterType::Up)
            return _mm_sub_epi8(x, b);
        if constexpr (F == FilterType::Average) {
            // pavgb rounds up; PNG's average rounds down.
            const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
            // The lowest bits differ exactly when the sum is odd, which is when the average was
            // rounded up: 3 and 4 average to 4, less 1 is 3.
            return _mm_sub_epi8(x, _mm_sub_epi8(_mm_avg_epu8(a, b), odd));
        }
        const __m128i c = i ? load(prev + i - kBytesPerPixel) : _mm_slli_si128(b, 4);
        return _mm_sub_epi8(x, paeth16(a, b, c));
    }
}

#endif

// Sum of the residuals taken as signed bytes, the alpha lane left out when it is not written.
template <FilterType F>
std::uint64_t residualCost(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                           bool alpha) {
    std::size_t i = 0;
    std::uint64_t sum = 0;
#if defined(__SSE2__)
    const __m128i z = _mm_setzero_si128();
    // Alpha is the top byte of each little-endian word, so this mask clears it.
    const __m128i lanes = alpha ? _mm_set1_epi8(-1) : _mm_set1_epi32(0x00ffffff);
    __m128i acc = z;
    for (; i + 16 <= n; i += 16) {
        const __m128i r = residual16<F>(cur, prev, i);
        // The smaller of r and -r, compared as unsigned bytes, is the magnitude of the signed
        // residual: 251 stands for -5 and counts as 5. A residual of 128 counts as 128, as in the
        // scalar loop.
        const __m128i magnitude = _mm_min_epu8(r, _mm_sub_epi8(z, r));
        // The sum of absolute differences against zero adds up eight bytes into each 64-bit half,
        // so the totals do not overflow.
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(magnitude, lanes), z));
    }
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(acc)) +
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
    // Takes the pixels left over when the width is not a multiple of four, or the whole row
    // without SSE2.
    for (; i < n; ++i) {
        if (!alpha && i % kBytesPerPixel == 3)
            continue;
        sum += static_cast<std::uint64_t>(
            std::abs(static_cast<std::int8_t>(residualAt<F>(cur, prev, i))));
    }
    return sum;
}

// `out` must not overlap `cur`: later residuals still read the original bytes to their left.
template <FilterType F>
void residualRow(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                 std::uint8_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), residual16<F>(cur, prev, i));
#endif
    for (; i < n; ++i)
        out[i] = residualAt<F>(cur, prev, i);
}

#if defined(__x86_64__) || defined(__i386__)
// The functions below carry their own target attribute, so the rest of the program can be built
// for older processors. They may run only after hasAvx2() has returned true.
#define KARVO_PNG_AVX2 1

// The same filters 32 bytes at a time. unpack and pack work within 128-bit lanes, which
// keeps the byte order.
namespace avx2 {

__attribute__((target("avx2"))) inline __m256i load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i abs16(__m256i v) {
    return _mm256_abs_epi16(v);
}

__attribute__((target("avx2"))) inline __m256i select(__m256i mask, __m256i ifSet,
                                                      __m256i ifClear) {
    // The blend takes its second operand where the mask is set, hence the reversed order.
    return _mm256_blendv_epi8(ifClear, ifSet, mask);
}

// Works on sixteen 16-bit lanes, unlike the function of the same name above, which takes sixteen
// bytes.
__attribute__((target("avx2"))) inline __m256i paeth16(__m256i a, __m256i b, __m256i c) {
    const __m256i bc = _mm256_sub_epi16(b, c);
    const __m256i ac = _mm256_sub_epi16(a, c);
    const __m256i pa = abs16(bc);
    const __m256i pb = abs16(ac);
    const __m256i pc = abs16(_mm256_add_epi16(bc, ac));
    const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
    const __m256i bOrC = select(_mm256_cmpgt_epi16(pb, pc), c, b);
    return select(notA, bOrC, a);
}

// `lo` gets bytes 0 to 7 and 16 to 23, `hi` the other two groups. The pack joins them per 128-bit
// half, which restores the original order.
__attribute__((target("avx2"))) inline __m256i paeth32(__m256i a, __m256i b, __m256i c) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i lo =
        paeth16(_mm256_unpacklo_epi8(a, z), _mm256_unpacklo_epi8(b, z), _mm256_unpacklo_epi8(c, z));
    const __m256i hi =
        paeth16(_mm256_unpackhi_epi8(a, z), _mm256_unpackhi_epi8(b, z), _mm256_unpackhi_epi8(c, z));
    return _mm256_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) inline __m256i average32(__m256i a, __m256i b) {
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), odd);
}

// Residuals of the 32 bytes at i; i >= 16, so the left neighbours are in the row.
template <FilterType F>
__attribute__((target("avx2"))) inline __m256i residual32(const std::uint8_t* cur,
                                                          const std::uint8_t* prev, std::size_t i) {
    const __m256i x = load(cur + i);
    if constexpr (F == FilterType::None)
        return x;
    else if constexpr (F == FilterType::Sub)
        return _mm256_sub_epi8(x, load(cur + i - kBytesPerPixel));
    else if constexpr (F == FilterType::Up)
        return _mm256_sub_epi8(x, load(prev + i));
    else if constexpr (F == FilterType::Average)
        return _mm256_sub_epi8(x, average32(load(cur + i - kBytesPerPixel), load(prev + i)));
    else
        return _mm256_sub_epi8(x, paeth32(load(cur + i - kBytesPerPixel), load(prev + i),
                                          load(prev + i - kBytesPerPixel)));
}

__attribute__((target("avx2"))) inline __m256i magnitude(__m256i r) {
    return _mm256_min_epu8(r, _mm256_sub_epi8(_mm256_setzero_si256(), r));
}

// Costs of all five filters in one pass over the row.
__attribute__((target("avx2"))) std::array<std::uint64_t, 5>
costs(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, bool alpha) {
    // Indexed by filter type, None, Sub, Up, Average, Paeth: cheapest() casts the index back to a
    // FilterType, so the order must match in all the places that fill it.
    std::array<std::uint64_t, 5> sums{};
    std::size_t i = 0;
    const __m128i z = _mm_setzero_si128();
    const __m128i lanes = alpha ? _mm_set1_epi8(-1) : _mm_set1_epi32(0x00ffffff);
    // The first 16 bytes, whose first pixel has no left neighbour.
    if (n >= 16) {
        const __m128i r[5] = {
            residual16<FilterType::None>(cur, prev, 0), residual16<FilterType::Sub>(cur, prev, 0),
            residual16<FilterType::Up>(cur, prev, 0), residual16<FilterType::Average>(cur, prev, 0),
            residual16<FilterType::Paeth>(cur, prev, 0)};
        for (std::size_t k = 0; k < 5; ++k) {
            const __m128i m = _mm_and_si128(_mm_min_epu8(r[k], _mm_sub_epi8(z, r[k])), lanes);
            const __m128i s = _mm_sad_epu8(m, z);
            sums[k] += static_cast<std::uint64_t>(_mm_cvtsi128_si64(s)) +
                       static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
        }
        // From here on, loads from 4 bytes back stay inside the row.
        i = 16;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mask = _mm256_broadcastsi128_si256(lanes);
    __m256i acc[5] = {zero, zero, zero, zero, zero};
    for (; i + 32 <= n; i += 32) {
        // The four loads serve all five filters, where separate passes would repeat them.
        const __m256i x = load(cur + i);
        const __m256i a = load(cur + i - kBytesPerPixel);
        const __m256i b = load(prev + i);
        const __m256i c = load(prev + i - kBytesPerPixel);
        const __m256i r[5] = {x, _mm256_sub_epi8(x, a), _mm256_sub_epi8(x, b),
                              _mm256_sub_epi8(x, average32(a, b)),
                              _mm256_sub_epi8(x, paeth32(a, b, c))};
        for (std::size_t k = 0; k < 5; ++k)
            acc[k] = _mm256_add_epi64(
                acc[k], _mm256_sad_epu8(_mm256_and_si256(magnitude(r[k]), mask), zero));
    }
    for (std::size_t k = 0; k < 5; ++k) {
        alignas(32) std::uint64_t parts[4];
        // The aligned store faults on an unaligned address, hence the alignas.
        _mm256_store_si256(reinterpret_cast<__m256i*>(parts), acc[k]);
        sums[k] += parts[0] + parts[1] + parts[2] + parts[3];
    }
    // At most 31 bytes remain, or the whole row if it is under 16. For 25 pixels, 100 bytes, the
    // vectors cover 16 + 2 * 32 = 80 and this loop the last 20.
    for (; i < n; ++i) {
        if (!alpha && i % kBytesPerPixel == 3)
            continue;
        auto add = [&](std::size_t k, std::uint8_t r) {
            sums[k] += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(r)));
        };
        add(0, residualAt<FilterType::None>(cur, prev, i));
        add(1, residualAt<FilterType::Sub>(cur, prev, i));
        add(2, residualAt<FilterType::Up>(cur, prev, i));
        add(3, residualAt<FilterType::Average>(cur, prev, i));
        add(4, residualAt<FilterType::Paeth>(cur, prev, i));
    }
    return sums;
}

template <FilterType F>
__attribute__((target("avx2"))) void residualRow(const std::uint8_t* cur, const std::uint8_t* prev,
                                                 std::size_t n, std::uint8_t* out) {
    std::size_t i = 0;
    // Same split as in costs(): 16 bytes with the zero left neighbour, then blocks of 32, then
    // single bytes.
    if (n >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), residual16<F>(cur, prev, 0));
        i = 16;
    }
    for (; i + 32 <= n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), residual32<F>(cur, prev, i));
    for (; i < n; ++i)
        out[i] = residualAt<F>(cur, prev, i);
}

} // namespace avx2

// The processor is asked once, but the ceiling is read on each call, so a later limitSimd() still
// takes effect.
bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && simdCeiling.load(std::memory_order_relaxed) >= SimdLevel::Avx2;
}
#endif

// B,G,R,A residual bytes to PNG's R,G,B(,A).
void packScalar(const std::uint8_t* res, int width, bool alpha, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, res += 4) {
        *out++ = res[2];
        *out++ = res[1];
        *out++ = res[0];
        // The source steps four bytes per pixel either way; without alpha the fourth is skipped
        // and the output advances by three.
        if (alpha)
            *out++ = res[3];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Shuffles four pixels at a time into PNG order and leaves the rest of the row to packScalar.
// Needs a processor with SSSE3.
__attribute__((target("ssse3"))) void packSsse3(const std::uint8_t* res, int width, bool alpha,
                                                std::uint8_t* out) {
    int x = 0;
    if (alpha) {
        const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        for (; x + 4 <= width; x += 4, res += 16, out += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(load(res), order));
    } else {
        // 12 useful bytes per store; the 4 spare ones are overwritten by the next store, so stop
        // while a whole 16 bytes still fit in the row.
        const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
        // The condition asks for 6 pixels though only 4 are consumed: 6 leave 18 output bytes,
        // enough for a 16-byte store, while 5 leave only 15. At width 10 the loop runs at x = 0
        // and 4, and the last two pixels go to packScalar.
        for (; x + 6 <= width; x += 4, res += 16, out += 12)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(load(res), order));
    }
    packScalar(res, width - x, alpha, out);
}

bool hasSsse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported && simdCeiling.load(std::memory_order_relaxed) >= SimdLevel::Ssse3;
}
#endif

// Checked apart from AVX2, so a processor with SSSE3 alone still gets the fast shuffle.
void pack(const std::uint8_t* res, int width, bool alpha, std::uint8_t* out) {
#if defined(__x86_64__) || defined(__i386__)
    if (hasSsse3()) {
        packSsse3(res, width, alpha, out);
        return;
    }
#endif
    packScalar(res, width, alpha, out);
}

// Turns the run-time type into a template argument once per row, so the inner loops have no branch
// on it. Both switches must cover the same types, and both paths must give the same bytes, or the
// output would depend on the processor.
void residualRow(FilterType type, const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                 std::uint8_t* out) {
#if defined(KARVO_PNG_AVX2)
    if (hasAvx2()) {
        switch (type) {
        case FilterType::None:
            return avx2::residualRow<FilterType::None>(cur, prev, n, out);
        case FilterType::Sub:
            return avx2::residualRow<FilterType::Sub>(cur, prev, n, out);
        case FilterType::Up:
            return avx2::residualRow<FilterType::Up>(cur, prev, n, out);
        case FilterType::Average:
            return avx2::residualRow<FilterType::Average>(cur, prev, n, out);
        case FilterType::Paeth:
            return avx2::residualRow<FilterType::Paeth>(cur, prev, n, out);
        }
    }
#endif
    switch (type) {
    case FilterType::None:
        return residualRow<FilterType::None>(cur, prev, n, out);
    case FilterType::Sub:
        return residualRow<FilterType::Sub>(cur, prev, n, out);
    case FilterType::Up:
        return residualRow<FilterType::Up>(cur, prev, n, out);
    case FilterType::Average:
        return residualRow<FilterType::Average>(cur, prev, n, out);
    case FilterType::Paeth:
        return residualRow<FilterType::Paeth>(cur, prev, n, out);
    }
}

std::array<std::uint64_t, 5> costs(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                                   bool alpha) {
#if defined(KARVO_PNG_AVX2)
    if (hasAvx2())
        return avx2::costs(cur, prev, n, alpha);
#endif
    // Without AVX2 the row is read once per filter, in the same order as avx2::costs fills its
    // sums.
    return {
        residualCost<FilterType::None>(cur, prev, n, alpha),
        residualCost<FilterType::Sub>(cur, prev, n, alpha),
        residualCost<FilterType::Up>(cur, prev, n, alpha),
        residualCost<FilterType::Average>(cur, prev, n, alpha),
        residualCost<FilterType::Paeth>(cur, prev, n, alpha),
    };
}

// The filter with the smallest sum of residuals; ties go to the lower type.
FilterType cheapest(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n, bool alpha) {
    const std::array<std::uint64_t, 5> sums = costs(cur, prev, n, alpha);
    std::size_t best = 0;
    for (std::size_t k = 1; k < sums.size(); ++k)
        if (sums[k] < sums[best])
            best = k;
    return static_cast<FilterType>(best);
}

} // namespace

std::size_t countZeros(const std::uint8_t* data, std::size_t size) {
    std::size_t zeros = 0, i = 0;
#if defined(__SSE2__)
    // Byte counters, summed before they can overflow.
    const __m128i z = _mm_setzero_si128();
    while (i + 16 <= size) {
        __m128i counts = z;
        // A matching byte compares to 0xff, which is -1, so subtracting it adds one. A byte
        // counter holds at most 255, hence the limit on rounds: one batch covers up to 255 * 16 =
        // 4080 bytes before it is summed.
        for (int k = 0; k < 255 && i + 16 <= size; ++k, i += 16)
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(load(data + i), z));
        const __m128i sums = _mm_sad_epu8(counts, z);
        zeros += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i < size; ++i)
        zeros += data[i] == 0;
    return zeros;
}

// Applies to the whole process. Each step of a row reads the ceiling for itself, so a change
// during encoding may fall in the middle of a row.
void limitSimd(SimdLevel ceiling) {
    simdCeiling.store(ceiling, std::memory_order_relaxed);
}

// Tells only what the ceiling permits; whether the processor has the instructions must be checked
// separately.
bool simdAllowed(SimdLevel level) {
    return simdCeiling.load(std::memory_order_relaxed) >= level;
}

// Both buffers are sized once for the row width, so filtering allocates nothing. filter() writes
// to residuals_, so one object must not be used by two threads at once.
RowFilter::RowFilter(int width, bool alpha)
    : width_(width), alpha_(alpha), residuals_(static_cast<std::size_t>(width) * kBytesPerPixel),
      zeros_(static_cast<std::size_t>(width)) {}

// Picks the type, computes four residual bytes per pixel into residuals_, then writes the type
// byte and the packed pixels. `out` needs 1 + width * 3 bytes, or width * 4 with alpha: a
// two-pixel RGB row takes 7.
FilterType RowFilter::filter(const std::uint32_t* cur, const std::uint32_t* prev,
                             FilterChoice choice, std::uint8_t* out) {
    const std::size_t n = static_cast<std::size_t>(width_) * kBytesPerPixel;
    const auto* curBytes = reinterpret_cast<const std::uint8_t*>(cur);
    // PNG defines the row above the first as zeros, so a null `prev` is replaced by a zero row and
    // the filters need no special case.
    const auto* prevBytes = reinterpret_cast<const std::uint8_t*>(prev ? prev : zeros_.data());
    const FilterType type = choice == FilterChoice::Adaptive
                                ? cheapest(curBytes, prevBytes, n, alpha_)
                                : FilterType::None;
    residualRow(type, curBytes, prevBytes, n, residuals_.data());
    // The decoder reads this byte first to learn how to undo the row.
    out[0] = static_cast<std::uint8_t>(type);
    pack(residuals_.data(), width_, alpha_, out + 1);
    return type;
}

} // namespace karvo::png
