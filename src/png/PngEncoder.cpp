// SPDX-License-Identifier: GPL-3.0-or-later
#include "png/PngEncoder.h"

#include "png/PngDeflate.h"
#include "png/PngFilter.h"
#include "png/PngMatch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace karvo::png {
namespace {

// Rows are cut into bands of about this many filtered bytes, each filtered into a buffer that
// stays in the cache and compressed on its own. The cut depends on the image alone, so the
// bytes do not depend on the thread count.
constexpr std::size_t kBandBytes = 256 << 10;
// The fast level picks per band between runs of a repeated byte (cheap everywhere; the best
// on photos and gradients) and hash chains (the best on text, but slow where few strings
// repeat), from the share of zero residuals, of repeated strings and a small sample written
// both ways. Measured on text, interfaces, photos, desktops, plain and dithered gradients:
// - flat bands (at least 80 % zeros): chains, unless runs do better on the sample (plain
//   gradients); then both, and the smaller is kept;
// - other bands with under 50 % of repeated strings (photo: up to 1 %; photo and text: 10 to
//   40 %): runs;
// - the rest (dense text on textured ground, dithering): chains if they make the sample at
//   least a quarter smaller (dense text: by 75 %), else runs (dithered gradients, where the
//   chains are slow for little or no gain).
constexpr std::size_t kFlatZerosPerMille = 800;
constexpr unsigned kRepeatsPerMille = 500;
constexpr std::size_t kSampleBytes = 8 << 10;
constexpr int kMaxThreads = 8;
constexpr std::uint32_t kMaxChunk = 0x7fffffff;

// The rows of one band (and the row above it) as straight-alpha 0xAARRGGBB words.
class BandPixels {
public:
    // Throws std::bad_alloc.
    BandPixels(const QImage& image, bool premultiplied, int firstRow, int endRow)
        : first_(std::max(0, firstRow - 1)) {
        if (!premultiplied) {
            image_ = image;
            first_ = 0;
            return;
        }
        // Qt's own conversion, so that the pixels equal what the rest of the application
        // gets from the image.
        const QImage rows(image.constScanLine(first_), image.width(), endRow - first_,
                          image.bytesPerLine(), image.format());
        image_ = rows.convertToFormat(QImage::Format_ARGB32);
        if (image_.isNull())
            throw std::bad_alloc();
    }

    const std::uint32_t* row(int y) const {
        return reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y - first_));
    }

private:
    QImage image_;
    int first_;
};

struct Band {
    int firstRow = 0;
    int endRow = 0;
    std::vector<std::uint8_t> deflated;
    std::uint32_t adler = 1;
    std::size_t filteredBytes = 0;
    std::uint32_t crc = 0; // of the chunk type and everything but a trailing Adler-32
};

// Level 1: Karvo's own deflate, its matcher chosen per band. Higher levels: zlib at that level, and
// a second, unfiltered try for bands that compress very well (rendered text keeps exact repeats of
// each glyph, which a searching matcher finds best unfiltered; such bands are cheap to redo).
struct Plan {
    int level = 1;
    bool alpha = false;
    bool fast() const { return level == 1; }
};
constexpr std::size_t kRetryPerMille = 50;

// Per-thread state: the filter and a band's worth of filtered rows.
class BandWorker {
public:
    BandWorker(const QImage& image, bool premultiplied, const Plan& plan)
        : image_(image), premultiplied_(premultiplied), plan_(plan),
          filter_(image.width(), plan.alpha),
          rows_(std::clamp<std::size_t>(kBandBytes / filter_.rowBytes(), 1, INT_MAX) *
                filter_.rowBytes()) {}

    bool encode(Band& band, bool last) {
        // Compressed into a buffer that keeps its size from band to band, then copied: growing
        // each band's own vector as it fills costs more than the copy.
        if (!deflate(band, last, FilterChoice::Adaptive, nullptr, scratch_, band.adler))
            return false;
        band.deflated.assign(scratch_.begin(), scratch_.end());
        band.filteredBytes =
            static_cast<std::size_t>(band.endRow - band.firstRow) * filter_.rowBytes();
        if (plan_.fast() || band.deflated.size() * 1000 >= band.filteredBytes * kRetryPerMille)
            return true;

        if (!retry_)
            retry_ = makeZlibDeflater(plan_.level, false);
        std::vector<std::uint8_t> other;
        other.reserve(band.deflated.size());
        std::uint32_t otherAdler = 1;
        if (!deflate(band, last, FilterChoice::None, retry_.get(), other, otherAdler))
            return false;
        if (other.size() < band.deflated.size()) {
            band.deflated.swap(other);
            band.adler = otherAdler;
        }
        return true;
    }

private:
    // With no `deflater`, the plan's for the band.
    bool deflate(const Band& band, bool last, FilterChoice choice, BandDeflater* deflater,
                 std::vector<std::uint8_t>& out, std::uint32_t& adler) {
        const std::size_t rowBytes = filter_.rowBytes();
        const std::size_t bytes = static_cast<std::size_t>(band.endRow - band.firstRow) * rowBytes;
        const BandPixels pixels(image_, premultiplied_, band.firstRow, band.endRow);
        const std::uint32_t* prev = band.firstRow > 0 ? pixels.row(band.firstRow - 1) : nullptr;
        for (int y = band.firstRow; y < band.endRow; ++y) {
            const std::uint32_t* cur = pixels.row(y);
            filter_.filter(cur, prev, choice, rows_.data() + (y - band.firstRow) * rowBytes);
            prev = cur;
        }
        adler = adler32(1, rows_.data(), bytes);
        const auto end = last ? BandDeflater::End::Stream : BandDeflater::End::Band;
        out.clear();
        if (deflater)
            return deflater->add(rows_.data(), bytes, end, out);
        if (!plan_.fast()) {
            if (!zlib_)
                zlib_ = makeZlibDeflater(plan_.level, true);
            return zlib_->add(rows_.data(), bytes, end, out);
        }
        return deflateFast(rows_.data(), bytes, end, out);
    }

    bool deflateFast(const std::uint8_t* rows, std::size_t bytes, BandDeflater::End end,
                     std::vector<std::uint8_t>& out) {
        if (!runs_) {
            runs_ = makeRunDeflater();
            chains_ = makeChainDeflater();
        }
        bool runs = false, chains = false;
        if (countZeros(rows, bytes) * 1000 >= bytes * kFlatZerosPerMille) {
            const auto [withRuns, withChains] = sample(rows, bytes);
            chains = true;
            runs = withRuns * 20 < withChains * 19;
        } else if (repeatsPerMille(rows, bytes) < kRepeatsPerMille) {
            runs = true;
        } else {
            const auto [withRuns, withChains] = sample(rows, bytes);
            chains = withChains * 4 < withRuns * 3;
            runs = !chains;
        }
        if (!(runs ? runs_ : chains_)->add(rows, bytes, end, out))
            return false;
        if (!runs || !chains)
            return true;
        other_.clear();
        if (!chains_->add(rows, bytes, end, other_))
            return false;
        if (other_.size() < out.size())
            out.swap(other_);
        return true;
    }

    // The sizes of a sample from the middle of the band written with runs and with chains.
    std::pair<std::size_t, std::size_t> sample(const std::uint8_t* rows, std::size_t bytes) {
        const std::size_t size = std::min(bytes, kSampleBytes);
        const std::uint8_t* sample = rows + (bytes - size) / 2;
        other_.clear();
        runs_->add(sample, size, BandDeflater::End::Band, other_);
        const std::size_t withRuns = other_.size();
        other_.clear();
        chains_->add(sample, size, BandDeflater::End::Band, other_);
        return {withRuns, other_.size()};
    }

    const QImage& image_;
    bool premultiplied_;
    const Plan& plan_;
    RowFilter filter_;
    std::vector<std::uint8_t> rows_; // one band, filtered
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t> other_;
    std::unique_ptr<BandDeflater> zlib_;
    std::unique_ptr<BandDeflater> runs_;
    std::unique_ptr<BandDeflater> chains_;
    std::unique_ptr<BandDeflater> retry_;
};

void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// zlib stream header: 32K window, the level hint, check bits.
std::array<std::uint8_t, 2> zlibHeader(int level) {
    const std::uint8_t flags = level <= 1 ? 0x01 : level <= 5 ? 0x5e : level == 6 ? 0x9c : 0xda;
    return {0x78, flags};
}

// 0 when there is no usable resolution to write.
std::uint32_t pixelsPerMetre(double scale) {
    if (!std::isfinite(scale) || scale <= 0)
        return 0;
    const double dpi = std::round(scale * 10.0) / 10.0 * 72.0;
    const double ppm = std::round(dpi / 0.0254);
    return ppm < 1 || ppm > INT_MAX ? 0 : static_cast<std::uint32_t>(ppm);
}

bool hasTranslucentPixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb all = 0xffffffff;
        for (int x = 0; x < image.width(); ++x)
            all &= pixels[x];
        if (qAlpha(all) != 0xff)
            return true;
    }
    return false;
}

// The cores this process may run on (taskset, cgroups), not all the machine's.
int availableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

class PngWriter {
public:
    explicit PngWriter(std::size_t size)
        : bytes_(static_cast<qsizetype>(size), Qt::Uninitialized) {}

    void raw(const void* data, std::size_t size) {
        // An empty chunk (IEND) has no data pointer, and memcpy must not be given a null one.
        if (size == 0)
            return;
        std::memcpy(bytes_.data() + used_, data, size);
        used_ += static_cast<qsizetype>(size);
    }
    void be32(std::uint32_t v) {
        std::uint8_t b[4];
        putBe32(b, v);
        raw(b, 4);
    }
    void chunk(const char* type, const std::uint8_t* data, std::uint32_t size) {
        be32(size);
        const qsizetype start = used_;
        raw(type, 4);
        raw(data, size);
        be32(
            crc32(0, reinterpret_cast<const std::uint8_t*>(bytes_.constData() + start), size + 4u));
    }
    QByteArray take() { return used_ == bytes_.size() ? std::move(bytes_) : QByteArray(); }

private:
    QByteArray bytes_;
    qsizetype used_ = 0;
};

QByteArray encodeImage(const QImage& input, const EncodeOptions& options) {
    if (input.isNull())
        return {};
    QImage converted;
    bool premultiplied = false;
    switch (input.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        break;
    case QImage::Format_ARGB32_Premultiplied:
        premultiplied = true;
        break;
    default:
        converted = input.convertToFormat(input.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                  : QImage::Format_RGB32);
        if (converted.isNull())
            return {};
        break;
    }
    const QImage& image = converted.isNull() ? input : converted;

    Plan plan;
    plan.level = std::clamp(options.level, 1, 9);
    plan.alpha = image.hasAlphaChannel() && hasTranslucentPixel(image);
    premultiplied = premultiplied && plan.alpha;

    // Bands of whole rows.
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(image.width()) * (plan.alpha ? 4 : 3);
    const int bandRows =
        static_cast<int>(std::clamp<std::size_t>(kBandBytes / rowBytes, 1, INT_MAX));
    const int bandCount = (image.height() + bandRows - 1) / bandRows;
    std::vector<Band> bands(static_cast<std::size_t>(bandCount));
    for (int b = 0; b < bandCount; ++b) {
        bands[b].firstRow = b * bandRows;
        bands[b].endRow = std::min(image.height(), (b + 1) * bandRows);
    }

    const auto header = zlibHeader(plan.level);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        try {
            BandWorker worker(image, premultiplied, plan);
            for (int b; !failed && (b = next.fetch_add(1)) < bandCount;) {
                Band& band = bands[static_cast<std::size_t>(b)];
                if (!worker.encode(band, b == bandCount - 1) ||
                    band.deflated.size() > kMaxChunk - 6) {
                    failed = true;
                    break;
                }
                band.crc = crc32(0, reinterpret_cast<const std::uint8_t*>("IDAT"), 4);
                if (b == 0)
                    band.crc = crc32(band.crc, header.data(), header.size());
                band.crc = crc32(band.crc, band.deflated.data(), band.deflated.size());
            }
        } catch (...) {
            failed = true;
        }
    };
    int threads = options.threads > 0 ? options.threads : availableCores();
    threads = std::clamp(threads, 1, std::min(kMaxThreads, bandCount));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::exception&) {
            break; // fewer threads, same bytes
        }
    }
    work();
    for (auto& helper : helpers)
        helper.join();
    if (failed)
        return {};

    std::uint32_t adler = 1;
    const std::uint32_t ppm = pixelsPerMetre(options.dpiScale);
    std::size_t size = 8 + 25 + (ppm > 0 ? 21 : 0) + 12;
    for (const Band& band : bands) {
        adler = adler32Combine(adler, band.adler, band.filteredBytes);
        size += 12 + band.deflated.size();
    }
    size += header.size() + 4;

    PngWriter png(size);
    png.raw("\x89PNG\r\n\x1a\n", 8);
    std::uint8_t ihdr[13];
    putBe32(ihdr, static_cast<std::uint32_t>(image.width()));
    putBe32(ihdr + 4, static_cast<std::uint32_t>(image.height()));
    ihdr[8] = 8;                        // bits per sample
    ihdr[9] = plan.alpha ? 6 : 2;       // RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0; // deflate, adaptive filtering, not interlaced
    png.chunk("IHDR", ihdr, sizeof ihdr);
    if (ppm > 0) {
        std::uint8_t phys[9];
        putBe32(phys, ppm);
        putBe32(phys + 4, ppm);
        phys[8] = 1; // metre
        png.chunk("pHYs", phys, sizeof phys);
    }
    std::uint8_t adlerBytes[4];
    putBe32(adlerBytes, adler);
    for (int b = 0; b < bandCount; ++b) {
        const Band& band = bands[static_cast<std::size_t>(b)];
        const bool first = b == 0, last = b == bandCount - 1;
        const std::size_t length =
            band.deflated.size() + (first ? header.size() : 0) + (last ? 4 : 0);
        png.be32(static_cast<std::uint32_t>(length));
        png.raw("IDAT", 4);
        if (first)
            png.raw(header.data(), header.size());
        png.raw(band.deflated.data(), band.deflated.size());
        std::uint32_t crc = band.crc;
        if (last) {
            png.raw(adlerBytes, 4);
            crc = crc32Combine(crc, crc32(0, adlerBytes, 4), 4);
        }
        png.be32(crc);
    }
    png.chunk("IEND", nullptr, 0);
    return png.take();
}

} // namespace

QByteArray encode(const QImage& image, const EncodeOptions& options) {
    try {
        return encodeImage(image, options);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace karvo::png
