// SPDX-License-Identifier: GPL-3.0-or-later
#include "png/PngDeflate.h"
#include "png/PngEncoder.h"
#include "png/PngFilter.h"

#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using karvo::png::encode;
using karvo::png::EncodeOptions;

namespace {

// Encodes synthetic images and checks the PNG bytes in two independent ways: the chunks are taken
// apart and inflated with zlib, and the pixels are compared after decoding with Qt. The image
// builders use fixed seeds and aim at different row filters and matches, while the helpers pass
// data from chunks to raw rows to filter types. Further tests feed byte patterns straight to the
// band deflaters, whose joined output must inflate as one stream. Because a round trip does not
// show poor compression, some tests also compare sizes or the filters chosen.
struct Chunk {
    QByteArray type;
    QByteArray data;
};

// PNG stores its numbers with the highest byte first: 00 00 0B 13 gives 11 * 256 + 19 = 2835. The
// bytes are read as unsigned because a plain char from 0x80 up may be negative, and its sign bits
// would spill over the higher bytes.
std::uint32_t be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
}

// Splits a PNG into chunks, failing the test on a bad signature, a truncated chunk or a wrong
// CRC (checked with zlib, not with the encoder's own code).
std::vector<Chunk> chunksOf(const QByteArray& png) {
    std::vector<Chunk> chunks;
    EXPECT_TRUE(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    qsizetype at = 8;
    while (at < png.size()) {
        // The smallest chunk takes 12 bytes: 4 for the length, 4 for the type, none of data and 4
        // for the CRC. Fewer left over would make the reads below run past the end.
        if (png.size() - at < 12) {
            ADD_FAILURE() << "truncated chunk header at " << at;
            break;
        }
        const qsizetype length = be32(png.constData() + at);
        // Compared by subtraction from the bytes that are left, which the check above has shown to
        // be at least 12.
        if (png.size() - at - 12 < length) {
            ADD_FAILURE() << "truncated chunk at " << at;
            break;
        }
        // The CRC covers the type and the data but not the length field, so these two are cut out
        // together.
        const QByteArray typeAndData = png.mid(at + 4, 4 + length);
        const auto expected = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()),
                  static_cast<uInt>(typeAndData.size())));
        EXPECT_EQ(be32(png.constData() + at + 8 + length), expected)
            << "CRC of " << typeAndData.left(4).toStdString();
        chunks.push_back({typeAndData.left(4), typeAndData.mid(4)});
        at += 12 + length;
    }
    return chunks;
}

// Checks the chunk order (IHDR first, contiguous IDATs, IEND last) and returns the
// decompressed image data.
QByteArray checkedImageData(const QByteArray& png, int* colourType = nullptr) {
    const std::vector<Chunk> chunks = chunksOf(png);
    // IHDR, IDAT and IEND are the least a PNG can have. The function returns a value, so it can't
    // use ASSERT and has to leave by hand before it reads a missing header.
    if (chunks.size() < 3) {
        ADD_FAILURE() << "too few chunks";
        return {};
    }
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.isEmpty());
    const QByteArray& ihdr = chunks.front().data;
    EXPECT_EQ(ihdr.size(), 13);
    EXPECT_EQ(ihdr[8], 8); // bits per sample
    if (colourType)
        *colourType = static_cast<unsigned char>(ihdr[9]);
    QByteArray zlibStream;
    // Counts where a run of IDATs starts, that is, an IDAT with another type before it. IHDR,
    // IDAT, IDAT, IEND gives 1; a foreign chunk between the two IDATs would give 2.
    int idatRuns = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type != "IDAT")
            continue;
        if (i == 0 || chunks[i - 1].type != "IDAT")
            ++idatRuns;
        zlibStream += chunks[i].data;
    }
    EXPECT_EQ(idatRuns, 1);

    const std::size_t width = be32(ihdr.constData()), height = be32(ihdr.constData() + 4);
    // Colour type 6 is RGBA with four bytes a pixel; the other type these tests expect is 2, RGB
    // with three.
    const std::size_t channels = ihdr[9] == 6 ? 4 : 3;
    // Each row has one filter byte before its pixels. An 8 x 8 RGB image needs (1 + 24) * 8 = 200
    // bytes, and the buffer gets 201: the spare byte lets a stream that is too long show up in the
    // size check.
    QByteArray raw(static_cast<qsizetype>((1 + width * channels) * height) + 1, '\0');
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // uncompress also checks the Adler-32 that the bands' checksums were combined into.
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(zlibStream.constData()),
                         static_cast<uLong>(zlibStream.size())),
              Z_OK);
    EXPECT_EQ(rawSize, (1 + width * channels) * height);
    // Cuts off the spare byte, which rowFiltersOf would otherwise take for the start of one more
    // row.
    raw.resize(static_cast<qsizetype>(rawSize));
    return raw;
}

// Steps from one row's filter byte to the next. `channels` must match the colour type written, or
// the steps land on pixel bytes.
std::vector<int> rowFiltersOf(const QByteArray& raw, int width, int channels) {
    std::vector<int> types;
    const qsizetype rowBytes = 1 + qsizetype(width) * channels;
    for (qsizetype at = 0; at < raw.size(); at += rowBytes)
        types.push_back(raw[at]);
    return types;
}

std::set<int> filterTypesOf(const QByteArray& raw, int width, int channels) {
    const std::vector<int> types = rowFiltersOf(raw, width, channels);
    return {types.begin(), types.end()};
}

// Flat blocks with strokes, a noisy gradient and plain noise, so that every filter type wins
// some rows. `alpha` adds translucent pixels, 0 and 255 included.
QImage testImage(int width, int height, QImage::Format format, bool alpha = false,
                 unsigned seed = 1) {
    QImage image(width, height, QImage::Format_ARGB32);
    // The seed is fixed, so each run works on the same pixels and a failure can be repeated.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255), small(-3, 3);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Cuts the height into thirds: with 600 rows, 0 to 199 are band 0, 200 to 399 band 1 and
        // the rest band 2. A single row is band 0.
        const int band = 3 * y / std::max(1, height);
        for (int x = 0; x < width; ++x) {
            QRgb p;
            if (band == 0) {
                const bool stroke = (x + y) % 7 == 0 || (x % 11 == 3 && y % 13 < 9);
                p = stroke ? qRgb(20, 20, 30) : qRgb(240, 240, 236 + (x / 16) % 3);
            } else if (band == 1) {
                // qRgb keeps only the low eight bits, so without the clamp a noise step from 0 to
                // -1 would jump to 255 and tear the gradient.
                auto c = [&](int v) { return std::clamp(v + small(rng), 0, 255); };
                p = qRgb(c(x * 255 / std::max(1, width)), c(y * 255 / std::max(1, height)),
                         c((x + y) % 256));
            } else {
                p = qRgb(byte(rng), byte(rng), byte(rng));
            }
            if (alpha) {
                const int roll = byte(rng);
                // The gradient band gets a smooth alpha ramp. Elsewhere a roll below 40 gives 0,
                // 40 to 119 gives 255, and the rest a random alpha.
                const int a = band == 1    ? std::clamp((x + 2 * y) % 256 + small(rng), 0, 255)
                              : roll < 40  ? 0
                              : roll < 120 ? 255
                                           : byte(rng);
                // The first pixel is fixed at 128, so that even the 1 x 1 image is translucent and
                // has to be written with alpha.
                p = qRgba(qRed(p), qGreen(p), qBlue(p), x == 0 && y == 0 ? 128 : a);
            }
            row[x] = alpha ? p : (p | 0xff000000u);
        }
    }
    // Converting may lose precision, as premultiplied or 16-bit colours do. The tests therefore
    // compare with the returned image and not with the values computed above.
    return image.convertToFormat(format);
}

// Rows of antialiased "glyphs" on a flat ground, as rendered text looks.
QImage textLikeImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(250, 250, 250));
    std::mt19937 rng(5);
    // A few shapes are drawn again and again, which gives the compressor repeats to find, as
    // letters in real text do.
    constexpr int kGlyphs = 12, kW = 7, kH = 11;
    int shapes[kGlyphs][kH][kW];
    for (auto& glyph : shapes)
        for (auto& row : glyph)
            for (int& v : row)
                v = rng() % 3 == 0 ? static_cast<int>(rng() % 256) : 0;
    // The conditions keep each whole glyph inside the image, so setPixel stays in range. An image
    // too small for one glyph stays flat.
    for (int top = 2; top + kH <= height; top += kH + 5)
        for (int left = 2; left + kW <= width; left += kW + 1) {
            const auto& glyph = shapes[rng() % kGlyphs];
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    // Maps 0 to 250, the level of the ground, and 255 to 250 - 230 = 20. Blue lies
                    // 5 higher and so reaches 255 at most.
                    const int ink = 250 - glyph[y][x] * 230 / 255;
                    image.setPixel(left + x, top + y,
                                   qRgb(ink, ink, ink + 5 > 255 ? 255 : ink + 5));
                }
        }
    return image;
}

// What a decoder should give back: straight alpha, or opaque RGB.
QImage expectedPixels(const QImage& source) {
    // hasAlphaChannel goes by the format and not by the pixels, so an opaque image in an alpha
    // format is still compared as ARGB32.
    return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
}

void expectSamePixels(const QImage& decoded, const QImage& expected) {
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(decoded.size(), expected.size());
    // The decoder picks its own format, so both images are brought to the same one before their
    // pixels are compared.
    const QImage actual = decoded.convertToFormat(expected.format());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                // Stops at the first wrong pixel; one bad filter can spoil the rest of the image
                // and would flood the output. FAIL only leaves this helper, and the calling test
                // goes on.
                FAIL() << "pixel (" << x << ", " << y << "): " << std::hex << actual.pixel(x, y)
                       << " instead of " << expected.pixel(x, y);
            }
}

struct SizeCase {
    int width;
    int height;
};

// Odd widths leave tails for the vector code; 1400 x 900 spans several row bands.
const SizeCase kSizes[] = {{1, 1},   {2, 3},   {5, 2},   {17, 9},    {33, 40},
                           {1, 257}, {3, 700}, {701, 3}, {1400, 900}};

} // namespace

TEST(PngEncoder, OpaqueImagesRoundTripAsRgbAtEveryLevel) {
    for (const auto& size : kSizes) {
        const QImage source = testImage(size.width, size.height, QImage::Format_RGB32);
        for (int level : {1, 2, 6, 9}) {
            SCOPED_TRACE(testing::Message()
                         << size.width << "x" << size.height << " level " << level);
            // The options are the scale, the compression level and the number of threads, in that
            // order.
            const QByteArray png = encode(source, {1.0, level, 0});
            int colourType = -1;
            checkedImageData(png, &colourType);
            EXPECT_EQ(colourType, 2);
            expectSamePixels(QImage::fromData(png, "PNG"), source);
        }
    }
}

TEST(PngEncoder, TranslucentImagesRoundTripAsStraightRgba) {
    for (const auto& size : kSizes) {
        for (auto format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
            SCOPED_TRACE(testing::Message()
                         << size.width << "x" << size.height << " format " << format);
            // The expected pixels come from the converted image: for the premultiplied format the
            // colours lost in the conversion are gone before the encoder sees them.
            const QImage source = testImage(size.width, size.height, format, true);
            const QByteArray png = encode(source, {1.0, 1, 0});
            int colourType = -1;
            checkedImageData(png, &colourType);
            EXPECT_EQ(colourType, 6);
            expectSamePixels(QImage::fromData(png, "PNG"), expectedPixels(source));
        }
    }
}

TEST(PngEncoder, AlphaFormatWithOnlyOpaquePixelsIsWrittenAsRgb) {
    for (auto format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        // The format has an alpha channel, but each pixel's alpha is 255. Type 2 below shows that
        // the encoder decides by the pixels and not by the format.
        const QImage source = testImage(64, 48, format);
        const QByteArray png = encode(source);
        int colourType = -1;
        checkedImageData(png, &colourType);
        EXPECT_EQ(colourType, 2);
        expectSamePixels(QImage::fromData(png, "PNG"),
                         source.convertToFormat(QImage::Format_RGB32));
    }
}

TEST(PngEncoder, OtherFormatsAreConverted) {
    struct Case {
        QImage::Format format;
        bool alpha;
        int colourType;
    };
    // Grey and 16-bit colours are still written as RGB, and RGBA64 is brought down to 8 bits a
    // sample, which checkedImageData verifies in the header.
    const Case cases[] = {{QImage::Format_RGB888, false, 2},
                          {QImage::Format_Grayscale8, false, 2},
                          {QImage::Format_RGB16, false, 2},
                          {QImage::Format_RGBA8888, true, 6},
                          {QImage::Format_RGBA64, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        const QImage source = testImage(37, 21, c.format, c.alpha);
        const QByteArray png = encode(source);
        int colourType = -1;
        checkedImageData(png, &colourType);
        EXPECT_EQ(colourType, c.colourType);
        expectSamePixels(QImage::fromData(png, "PNG"), expectedPixels(source));
    }
}

TEST(PngEncoder, RowsUseEveryFilterType) {
    // Guards the round-trip tests above: each filter's arithmetic only gets checked if rows
    // pick it.
    for (bool alpha : {false, true}) {
        // With 600 rows each band of the test image has 200 rows. The format is ARGB32 in both
        // cases, so the opaque one is written with three channels only because its pixels are
        // opaque.
        const QImage source = testImage(300, 600, QImage::Format_ARGB32, alpha);
        const QByteArray raw = checkedImageData(encode(source));
        EXPECT_EQ(filterTypesOf(raw, 300, alpha ? 4 : 3), (std::set<int>{0, 1, 2, 3, 4}))
            << (alpha ? "RGBA" : "RGB");
    }
}

TEST(PngEncoder, PhysChunkCarriesTheRoundedScaleTimes72Dpi) {
    struct Case {
        double scale;
        std::uint32_t pixelsPerMetre; // dpi / 0.0254, rounded
    };
    // The scale is rounded to one decimal first. 1.25 becomes 1.3, so 93.6 / 0.0254 = 3685.04
    // gives 3685; unrounded it would be 90 dpi and 3543.
    const Case cases[] = {{1.0, 2835},   // 72 dpi
                          {2.0, 5669},   // 144 dpi
                          {1.5, 4252},   // 108 dpi
                          {2.96, 8504},  // 3.0 → 216 dpi
                          {1.25, 3685}}; // 1.3 → 93.6 dpi
    const QImage source = testImage(8, 8, QImage::Format_RGB32);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        const std::vector<Chunk> chunks = chunksOf(encode(source, {c.scale, 1, 0}));
        const auto phys = std::find_if(chunks.begin(), chunks.end(),
                                       [](const Chunk& chunk) { return chunk.type == "pHYs"; });
        // Fatal, because the checks below read through the iterator. The chunk is 9 bytes long:
        // two four-byte densities and the unit.
        ASSERT_NE(phys, chunks.end());
        ASSERT_EQ(phys->data.size(), 9);
        EXPECT_EQ(be32(phys->data.constData()), c.pixelsPerMetre);
        EXPECT_EQ(be32(phys->data.constData() + 4), c.pixelsPerMetre);
        EXPECT_EQ(phys->data[8], 1); // metre
        // Before the image data, as PNG requires.
        const auto firstIdat = std::find_if(
            chunks.begin(), chunks.end(), [](const Chunk& chunk) { return chunk.type == "IDAT"; });
        EXPECT_LT(phys - chunks.begin(), firstIdat - chunks.begin());
    }
    // Reads the density back through Qt as well, so the chunk is checked by a real decoder and not
    // only by its bytes.
    const QImage decoded = QImage::fromData(encode(source, {2.0, 1, 0}), "PNG");
    EXPECT_EQ(decoded.dotsPerMeterX(), 5669);
    EXPECT_EQ(decoded.dotsPerMeterY(), 5669);
}

TEST(PngEncoder, NoPhysChunkWithoutAUsableScale) {
    const QImage source = testImage(8, 8, QImage::Format_RGB32);
    // 0.04 is positive but rounds to 0.0, and a NaN fails each comparison. Both have to be treated
    // like a missing scale, and the image itself must still decode.
    for (double scale : {0.0, -2.0, 0.04, std::nan("")}) {
        const QByteArray png = encode(source, {scale, 1, 0});
        for (const Chunk& chunk : chunksOf(png))
            EXPECT_NE(chunk.type, "pHYs") << "scale " << scale;
        expectSamePixels(QImage::fromData(png, "PNG"), source);
    }
}

TEST(PngEncoder, NullImageGivesNoBytes) {
    EXPECT_TRUE(encode(QImage()).isEmpty());
    // A width of zero also makes a null image in Qt, even though a height and a format are given.
    EXPECT_TRUE(encode(QImage(0, 10, QImage::Format_RGB32)).isEmpty());
}

TEST(PngEncoder, BytesDoNotDependOnTheThreadCount) {
    // Several bands, so threads really share the work.
    const QImage opaque = testImage(1400, 900, QImage::Format_RGB32, false, 7);
    const QImage translucent = testImage(900, 1400, QImage::Format_ARGB32_Premultiplied, true, 8);
    for (const QImage* source : {&opaque, &translucent}) {
        for (int level : {1, 6}) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            // The result of one thread is the reference. Threads finish in varying order, so equal
            // bytes mean that the output follows the order of the bands.
            const QByteArray single = encode(*source, {2.0, level, 1});
            ASSERT_FALSE(single.isEmpty());
            // IHDR, pHYs and IEND already make three chunks, so a file with a single IDAT would
            // have only four and fail here.
            EXPECT_GT(chunksOf(single).size(), 5u); // several IDATs
            for (int threads : {2, 3, 8, 0})
                EXPECT_EQ(encode(*source, {2.0, level, threads}), single) << threads << " threads";
        }
    }
}

TEST(PngEncoder, TextLikeRowsAtSavedLevelsRoundTrip) {
    // Saved levels redo such bands unfiltered, which the images above (with noise in every
    // band) never make them do.
    const QImage source = textLikeImage(900, 1500);
    for (int level : {2, 6, 9}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const QByteArray png = encode(source, {1.0, level, 0});
        const std::vector<int> filters = rowFiltersOf(checkedImageData(png), 900, 3);
        // Whole bands unfiltered: the second try was taken (the adaptive choice alone would
        // hardly ever pick no filter on this ground).
        EXPECT_GT(std::count(filters.begin(), filters.end(), 0), std::ssize(filters) / 3);
        expectSamePixels(QImage::fromData(png, "PNG"), source);
        // zlib's greedy levels match worse than the fast level's lazy search.
        if (level >= 6) {
            EXPECT_LT(png.size(), encode(source, {1.0, 1, 0}).size());
        }
    }
}

TEST(PngEncoder, VectorFallbacksGiveTheSameBytes) {
    using karvo::png::SimdLevel;
    const QImage opaque = testImage(301, 200, QImage::Format_RGB32);
    const QImage translucent = testImage(203, 150, QImage::Format_ARGB32, true);
    // The references are made before the vector level is limited.
    const QByteArray opaquePng = encode(opaque), translucentPng = encode(translucent);
    for (SimdLevel level : {SimdLevel::Ssse3, SimdLevel::Baseline}) {
        // The limit is not tied to one call but stays in force for later ones. The checks below
        // are EXPECTs, so a failure can't leave the test before the limit is lifted at its end.
        karvo::png::limitSimd(level);
        EXPECT_EQ(encode(opaque), opaquePng) << "level " << int(level);
        EXPECT_EQ(encode(translucent), translucentPng) << "level " << int(level);
    }
    karvo::png::limitSimd(SimdLevel::Avx2);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Inflates a raw deflate stream with zlib; fails the test unless it ends exactly at its end.
Bytes inflated(const Bytes& stream, std::size_t expectedSize) {
    z_stream z{};
    // Negative window bits tell zlib to expect bare deflate data, without the zlib header and the
    // Adler-32 that the bands don't carry.
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    // One byte more than expected, so a stream that is too long shows up in the size. It also
    // leaves room to write to when nothing is expected.
    Bytes out(expectedSize + 1);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // All input and enough room are there at once, so a single call must reach the end. A stream
    // without a final block gives another code than Z_STREAM_END.
    const int rc = inflate(&z, Z_FINISH);
    EXPECT_EQ(rc, Z_STREAM_END) << (z.msg ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    // What remains is the number of bytes really written, so the caller's comparison covers the
    // length too.
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

// Copies of earlier stretches at every distance up to the window's, between literals: the
// matcher's far matches (distance codes with 13 extra bits) and short lengths, which leave
// the longest length codes unused.
Bytes repeatedPhrases(std::size_t size) {
    std::mt19937 rng(3);
    Bytes data;
    while (data.size() < size) {
        // The first 64 bytes are literals, so there is something to copy from. After that about
        // one step in three adds a literal and the others add a copy.
        if (data.size() < 64 || rng() % 3 == 0) {
            data.push_back(static_cast<std::uint8_t>(rng() % 40));
            continue;
        }
        const std::size_t distance = 1 + rng() % std::min<std::size_t>(data.size(), 32768);
        const std::size_t length = 3 + rng() % 60;
        // Copied byte by byte, since the distance may be smaller than the length: with distance 1
        // the last byte is repeated, and the copy reads what it has just written.
        for (std::size_t i = 0; i < length; ++i)
            data.push_back(data[data.size() - distance]);
    }
    // The last copy may run past the size asked for.
    data.resize(size);
    return data;
}

// Byte k about 1.6^-k as often as byte 0: an optimal code would be deeper than deflate's
// 15 bits, so the lengths must be capped.
Bytes skewedBytes(std::size_t size) {
    std::mt19937 rng(4);
    // Each value is 1 - 0.38 = 0.62 times as likely as the one before, which is the factor 1 /
    // 1.6.
    std::geometric_distribution<int> geometric(0.38);
    Bytes data(size);
    // Values above 255 are held there. Cut to eight bits, 256 would turn into 0 and add to the
    // most common byte.
    for (auto& b : data)
        b = static_cast<std::uint8_t>(std::min(geometric(rng), 255));
    return data;
}

// Filtered-photo residuals: small values, many zeros, short runs.
Bytes noisyResiduals(std::size_t size) {
    std::mt19937 rng(5);
    std::discrete_distribution<int> residual({30, 12, 12, 5, 5, 2, 2});
    Bytes data(size);
    for (auto& b : data) {
        const int r = residual(rng);
        // Odd draws give small positive steps and even ones negative steps as bytes: 1, 3, 5
        // become 1, 2, 3, and 2, 4, 6 become 255, 254, 253. Draw 0 gives 256, which the cast turns
        // into 0, with a weight of 30 in 68.
        b = static_cast<std::uint8_t>(r % 2 ? (r + 1) / 2 : 256 - r / 2);
    }
    return data;
}

// Evenly spread bytes hold nothing to match and no value worth a shorter code, so compressing them
// gains nothing.
Bytes randomBytes(std::size_t size) {
    std::mt19937 rng(6);
    Bytes data(size);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());
    return data;
}

} // namespace

TEST(PngDeflate, BandsJoinIntoOneStreamThatInflatesToTheirBytes) {
    struct Input {
        const char* name;
        Bytes data;
    };
    const Input inputs[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"zeros", Bytes(300000, 0)},
        {"one value", Bytes(70000, 0x80)},
        {"repeated phrases", repeatedPhrases(400000)},
        {"skewed bytes", skewedBytes(200000)},
        {"noisy residuals", noisyResiduals(300000)},
        {"random bytes", randomBytes(150000)}, // stored blocks
    };
    struct Deflater {
        const char* name;
        std::function<std::unique_ptr<karvo::png::BandDeflater>()> make;
    };
    const Deflater deflaters[] = {{"runs", [] { return karvo::png::makeRunDeflater(); }},
                                  {"chains", [] { return karvo::png::makeChainDeflater(); }},
                                  {"zlib", [] { return karvo::png::makeZlibDeflater(6, true); }}};
    for (const Deflater& d : deflaters) {
        // One deflater serves all inputs and band sizes in turn, so anything it wrongly kept from
        // an earlier stream would spoil a later one.
        const auto deflater = d.make();
        for (const Input& input : inputs) {
            // Whole, and in bands of uneven sizes (each compressed on its own).
            for (std::size_t band : {input.data.size(), std::size_t(65537), std::size_t(1000)}) {
                SCOPED_TRACE(testing::Message()
                             << d.name << ", " << input.name << ", bands of " << band);
                Bytes stream;
                std::size_t at = 0;
                // The body runs at least once: empty input still needs one add of zero bytes with
                // End::Stream, or the stream would have no final block.
                do {
                    const std::size_t size = std::min(band, input.data.size() - at);
                    // 150000 bytes in bands of 65537 make 65537, 65537 and 18926; only the third
                    // reaches the end of the input and closes the stream.
                    const bool last = at + size == input.data.size();
                    ASSERT_TRUE(deflater->add(input.data.data() + at, size,
                                              last ? karvo::png::BandDeflater::End::Stream
                                                   : karvo::png::BandDeflater::End::Band,
                                              stream));
                    at += size;
                } while (at < input.data.size());
                EXPECT_EQ(inflated(stream, input.data.size()), input.data);
            }
        }
    }
}

namespace {

// A smooth gradient dithered with random noise, as wallpapers are.
QImage ditheredGradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> noise(0, 1);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Adding noise from 0 up to 1 before rounding down keeps the average: 40.3 becomes 41
            // in about three pixels out of ten and 40 in the others.
            auto level = [&](double v) { return static_cast<int>(std::floor(v + noise(rng))); };
            const double u = double(x) / width, v = double(y) / height;
            // The largest values are 120, 90 and 170, so no channel needs a clamp.
            row[x] = qRgb(level(40 + 60 * u + 20 * v), level(60 + 30 * v), level(120 + 50 * u * v));
        }
    }
    return image;
}

} // namespace

TEST(PngEncoder, FastLevelStaysCloseToZlibsDefault) {
    // A matcher that silently stops finding matches, or a band given the wrong one, still
    // round-trips; this catches it.
    struct Case {
        const char* name;
        QImage image;
    };
    // The photo is cut from the gradient band alone: of 800 rows that band holds 267 to 533, and
    // the copy takes 270 to 529, without flat blocks or plain noise.
    const Case cases[] = {
        {"text", textLikeImage(1200, 800)},
        {"photo", testImage(1200, 800, QImage::Format_RGB32).copy(0, 270, 1200, 260)},
        {"dithered gradient", ditheredGradient(1200, 800)},
    };
    for (const Case& c : cases) {
        const qsizetype fast = encode(c.image, {1.0, 1, 0}).size();
        const qsizetype level6 = encode(c.image, {1.0, 6, 0}).size();
        // The fast level may be up to a fifth larger: against 100000 bytes at level 6 it must stay
        // below 120000. Multiplying first keeps the integer division from dropping the fraction
        // early.
        EXPECT_LT(fast, level6 * 6 / 5) << c.name;
        expectSamePixels(QImage::fromData(encode(c.image, {1.0, 1, 0}), "PNG"), c.image);
    }
}
