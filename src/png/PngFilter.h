// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace karvo::png {

// PNG's per-row filter types.
enum class FilterType : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// How each row's filter is picked.
enum class FilterChoice : std::uint8_t {
    Adaptive, // the smallest sum of absolute residuals over all five (what libpng does)
    None,     // no filter: keeps the exact repeats of rendered text for the matcher
};

// Processor extensions the encoder may use, when the processor has them. Avx2 includes BMI2
// (the same processors have both), which the bit writer uses.
enum class SimdLevel : std::uint8_t { Baseline, Ssse3, Avx2 };
// Lowers the ceiling, so that tests run the fallbacks on any machine.
void limitSimd(SimdLevel ceiling);
bool simdAllowed(SimdLevel level);

// Filters rows of 32-bit pixels (0xAARRGGBB words) straight into PNG scanline bytes: the
// filter byte, then R,G,B (or R,G,B,A) per pixel. Working on the words and packing afterwards
// gives the same bytes as filtering the packed row, as every filter is per channel with the
// previous pixel as neighbour. One per thread: it owns its scratch row.
class RowFilter final {
public:
    // Throws std::bad_alloc.
    RowFilter(int width, bool alpha);

    // Bytes one filtered row takes.
    std::size_t rowBytes() const { return 1 + static_cast<std::size_t>(width_) * (alpha_ ? 4 : 3); }

    // `prev` is the row above, or null for the first row. Writes rowBytes() bytes.
    FilterType filter(const std::uint32_t* cur, const std::uint32_t* prev, FilterChoice choice,
                      std::uint8_t* out);

private:
    int width_;
    bool alpha_;
    std::vector<std::uint8_t> residuals_;
    std::vector<std::uint32_t> zeros_;
};

std::size_t countZeros(const std::uint8_t* data, std::size_t size);

} // namespace karvo::png
