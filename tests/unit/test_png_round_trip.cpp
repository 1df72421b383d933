// SPDX-License-Identifier: GPL-3.0-or-later
// Random images through the encoder and back through libpng, pixel for pixel: every pixel
// format the encoder takes, every vector level, every compression level and thread count.
#include "png/PngEncoder.h"
#include "png/PngFilter.h"

#include <QImage>

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using karvo::png::EncodeOptions;
using karvo::png::SimdLevel;

namespace {

enum class Alpha { Opaque, Translucent };

// Rows of random stretches: noise, flat runs, copies of the row above or of earlier pixels,
// ramps and small changes to the row above, so that every row filter, both matchers of the
// fast level and stored blocks all get used. Straight alpha; translucent images get alpha 0,
// 255 and everything between, in runs and per pixel.
QImage randomImage(int width, int height, Alpha alpha, std::uint32_t seed) {
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 rng(seed);
    auto next = [&rng] { return static_cast<std::uint32_t>(rng()); };
    auto below = [&next](std::uint32_t n) { return n == 0 ? 0u : next() % n; };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto* above =
            y > 0 ? reinterpret_cast<const QRgb*>(image.constScanLine(y - 1)) : nullptr;
        for (int x = 0; x < width;) {
            const std::uint32_t longest = below(4) == 0 ? 2000 : 40;
            const int length = static_cast<int>(
                1 + below(std::min(longest, static_cast<std::uint32_t>(width - x))));
            // Where the alpha comes from in this stretch: the content, or one value.
            const std::uint32_t alphaKind = alpha == Alpha::Opaque ? 0 : below(4);
            const std::uint32_t fixedAlpha = alphaKind == 1   ? 0
                                             : alphaKind == 2 ? 255
                                                              : next() & 0xff;
            const QRgb colour = next();
            const int kind = static_cast<int>(below(6));
            for (int i = 0; i < length; ++i, ++x) {
                QRgb p;
                switch (kind) {
                case 0: // noise
                    p = next();
                    break;
                case 1: // flat
                    p = colour;
                    break;
                case 2: // the row above
                    p = above ? above[x] : colour;
                    break;
                case 3: { // an earlier stretch of this row
                    const int distance =
                        1 + static_cast<int>(below(static_cast<std::uint32_t>(std::max(x, 1))));
                    p = x >= distance ? row[x - distance] : colour;
                    break;
                }
                case 4: // a ramp
                    p = colour + static_cast<QRgb>(i) * 0x00010203u;
                    break;
                default: // the row above with a little noise
                    p = (above ? above[x] : colour) ^ (next() & 0x03030303u);
                    break;
                }
                const std::uint32_t a = alpha == Alpha::Opaque ? 255
                                        : alphaKind == 0       ? qAlpha(p)
                                                               : fixedAlpha;
                row[x] = (p & 0x00ffffffu) | a << 24;
            }
        }
    }
    return image;
}

struct Decoded {
    QImage image; // ARGB32
    bool alpha = false;
    std::string error;
};

// libpng's reading of the bytes, into 0xAARRGGBB words; an error or warning fails.
Decoded decodeWithLibpng(const QByteArray& bytes) {
    Decoded out;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(),
                                          static_cast<png_size_t>(bytes.size()))) {
        out.error = png.message;
        return out;
    }
    out.alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA; // the bytes of 0xAARRGGBB words on a little-endian machine
    out.image =
        QImage(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (out.image.isNull()) {
        png_image_free(&png);
        out.error = "no memory for the decoded image";
        return out;
    }
    if (!png_image_finish_read(&png, nullptr, out.image.bits(),
                               static_cast<png_int_32>(out.image.bytesPerLine()), nullptr) ||
        png.warning_or_error != 0)
        out.error = png.message[0] ? png.message : "libpng failed";
    png_image_free(&png);
    return out;
}

// The first differing pixel, or an empty string.
std::string firstDifference(const QImage& decoded, const QImage& expected) {
    const std::size_t rowBytes = static_cast<std::size_t>(expected.width()) * 4;
    for (int y = 0; y < expected.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        for (int x = 0; x < expected.width(); ++x)
            if (a[x] != b[x]) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d): %08x instead of %08x", x, y, a[x],
                              b[x]);
                return text;
            }
    }
    return {};
}

struct Format {
    const char* name;
    QImage::Format format;
    Alpha alpha;
    bool native; // taken as it is; the others are converted before the encoder proper sees them
};

const Format kFormats[] = {
    {"RGB32", QImage::Format_RGB32, Alpha::Opaque, true},
    {"ARGB32", QImage::Format_ARGB32, Alpha::Translucent, true},
    {"ARGB32 opaque", QImage::Format_ARGB32, Alpha::Opaque, true},
    {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied, Alpha::Translucent, true},
    {"RGB30", QImage::Format_RGB30, Alpha::Opaque, false},
    {"RGB16", QImage::Format_RGB16, Alpha::Opaque, false},
    {"RGB888", QImage::Format_RGB888, Alpha::Opaque, false},
    {"RGBA8888", QImage::Format_RGBA8888, Alpha::Translucent, false},
    {"Grayscale8", QImage::Format_Grayscale8, Alpha::Opaque, false},
};

struct Combination {
    const Format* format;
    SimdLevel simd;
    int level;
    int threads;
};

const char* simdName(SimdLevel level) {
    switch (level) {
    case SimdLevel::Baseline:
        return "baseline";
    case SimdLevel::Ssse3:
        return "SSSE3";
    case SimdLevel::Avx2:
        return "AVX2";
    }
    return "?";
}

constexpr SimdLevel kSimdLevels[] = {SimdLevel::Avx2, SimdLevel::Ssse3, SimdLevel::Baseline};

// The vector code (row filters, and the bit writer of the fast level) runs at every
// compression level: each format at the fast level with every vector level (converted
// formats, which reach the encoder as native ones, with one), then each saved level on the
// native formats, and one on each converted format, the vector level taken in turn. Thread
// counts 1 to 8 in turn throughout.
std::vector<Combination> everyCombination() {
    std::vector<Combination> all;
    int turn = 0;
    auto add = [&](const Format& format, SimdLevel simd, int level) {
        all.push_back({&format, simd, level, 1 + turn++ % 8});
    };
    for (const Format& format : kFormats) {
        for (SimdLevel simd : kSimdLevels)
            if (format.native || simd == kSimdLevels[turn % 3])
                add(format, simd, 1);
        for (int level = 2; level <= 9; ++level)
            if (format.native || level == 2 + turn % 8)
                add(format, kSimdLevels[turn % 3], level);
    }
    return all;
}

// For large images: each vector level on opaque and translucent pixels at the fast level,
// and the saved levels once each.
std::vector<Combination> fewCombinations() {
    const Format* rgb = &kFormats[0];
    const Format* argb = &kFormats[1];
    const Format* premultiplied = &kFormats[3];
    const Format* rgb30 = &kFormats[4];
    return {{rgb, SimdLevel::Avx2, 1, 8},           {rgb, SimdLevel::Ssse3, 1, 2},
            {rgb, SimdLevel::Baseline, 1, 5},       {argb, SimdLevel::Avx2, 1, 3},
            {argb, SimdLevel::Ssse3, 1, 8},         {argb, SimdLevel::Baseline, 1, 8},
            {premultiplied, SimdLevel::Avx2, 6, 8}, {rgb30, SimdLevel::Avx2, 9, 7}};
}

struct SizeCase {
    int width;
    int height;
    bool every; // every combination, or a few
};

void PrintTo(const SizeCase& size, std::ostream* os) {
    *os << size.width << "x" << size.height;
}

class PngRoundTrip : public ::testing::TestWithParam<SizeCase> {
protected:
    void TearDown() override { karvo::png::limitSimd(SimdLevel::Avx2); }
};

TEST_P(PngRoundTrip, LibpngReadsBackEveryPixel) {
    const SizeCase size = GetParam();
    // A fixed seed per size, so that a failure repeats.
    const auto seed =
        static_cast<std::uint32_t>(size.width) * 7919u + static_cast<std::uint32_t>(size.height);
    const QImage opaque = randomImage(size.width, size.height, Alpha::Opaque, seed);
    const QImage translucent = randomImage(size.width, size.height, Alpha::Translucent, seed + 1);
    ASSERT_FALSE(opaque.isNull());
    ASSERT_FALSE(translucent.isNull());

    const Format* sourceFormat = nullptr;
    QImage source, expected;
    bool expectAlpha = false;
    for (const Combination& c : size.every ? everyCombination() : fewCombinations()) {
        if (c.format != sourceFormat) {
            sourceFormat = c.format;
            source = (c.format->alpha == Alpha::Opaque ? opaque : translucent)
                         .convertToFormat(c.format->format);
            // What the encoder promises: straight alpha as Qt converts it, or opaque RGB.
            expected = source
                           .convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                     : QImage::Format_RGB32)
                           .convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(expected.isNull());
            // RGBA only when some pixel is not opaque (a tiny image may have none).
            expectAlpha = false;
            for (int y = 0; y < expected.height() && !expectAlpha; ++y)
                for (int x = 0; x < expected.width() && !expectAlpha; ++x)
                    expectAlpha = qAlpha(expected.pixel(x, y)) != 255;
        }
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << c.format->name
                                        << ", " << simdName(c.simd) << ", level " << c.level << ", "
                                        << c.threads << " threads, seed " << seed);
        karvo::png::limitSimd(c.simd);
        const QByteArray png = karvo::png::encode(source, {1.0, c.level, c.threads});
        ASSERT_FALSE(png.isEmpty());
        const Decoded decoded = decodeWithLibpng(png);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.alpha, expectAlpha);
        ASSERT_EQ(decoded.image.size(), expected.size());
        const std::string difference = firstDifference(decoded.image, expected);
        ASSERT_EQ(difference, "");
    }
}

// Odd widths leave tails for the vector code; one-pixel rows and columns, rows longer than a
// band (70001 x 3: one row per band) and a large screen's worth of bands (5119 x 2881).
INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(SizeCase{1, 1, true}, SizeCase{2, 3, true},
                                           SizeCase{7, 5, true}, SizeCase{33, 17, true},
                                           SizeCase{127, 4, true}, SizeCase{333, 517, true},
                                           SizeCase{1, 70000, true}, SizeCase{70001, 3, true},
                                           SizeCase{5119, 2881, false}),
                         [](const ::testing::TestParamInfo<SizeCase>& size) {
                             return std::to_string(size.param.width) + "x" +
                                    std::to_string(size.param.height);
                         });

} // namespace
