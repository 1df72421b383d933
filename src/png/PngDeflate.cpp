// SPDX-License-Identifier: GPL-3.0-or-later
#include "png/PngDeflate.h"

#include "png/PngHuffman.h"
#include "png/PngMatch.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace karvo::png {
namespace {

// Room made in the output before each call; deflate then runs until it stops needing more.
constexpr std::size_t kOutputStep = std::size_t{64} * 1024;

// Returns a pointer just past the `used` bytes, with at least kOutputStep writable bytes behind
// it. `used` must not exceed out.size(), since the subtraction is unsigned. Growing may move the
// buffer, so a pointer from an earlier call is stale. With size 65536 and 65000 used, the new size
// is max(98304, 130536) = 130536.
std::uint8_t* reserveTail(std::vector<std::uint8_t>& out, std::size_t used) {
    if (out.size() - used < kOutputStep)
        out.resize(std::max(out.size() * 3 / 2, used + kOutputStep));
    return out.data() + used;
}

// Karvo's own deflate: one of the matchers and the block writer.
class MatchingDeflater final : public BandDeflater {
public:
    explicit MatchingDeflater(bool chains)
        : chains_(chains ? std::make_unique<ChainMatcher>() : nullptr) {}

    bool add(const std::uint8_t* data, std::size_t size, End end,
             std::vector<std::uint8_t>& out) override {
        if (size > UINT32_MAX)
            return false;
        const bool final = end == End::Stream;
        // The band this object handled before need not be the one that precedes this band in the
        // file, so no match may reach back into it.
        if (chains_)
            chains_->reset();
        writer_.begin(out);
        // Once a block is smaller as literals only, the rest of the band (the same dithered
        // ground, as a rule) goes without looking for runs.
        bool literalsOnly = false;
        // Each round covers one block: find its matches, which also sets where it ends, then write
        // it. The block that reaches `size` carries the final flag if the band ends the stream.
        for (std::size_t at = 0; at < size;) {
            std::size_t next;
            if (chains_) {
                next = chains_->find(data, at, size, BlockWriter::kBlockTokens, matches_);
            } else if (literalsOnly) {
                next = std::min(size, at + BlockWriter::kBlockTokens);
                matches_.clear();
            } else {
                next = findRuns(data, at, size, BlockWriter::kBlockTokens, matches_);
            }
            // block() stands on the left of || so that it still runs when literalsOnly is already
            // true; otherwise blocks would be dropped. Once set, the flag stays set for the band.
            // It has no effect with chains, which are tested first above.
            literalsOnly = !writer_.block(data, at, next, matches_.data(), matches_.size(),
                                          final && next == size, !chains_) ||
                           literalsOnly;
            at = next;
        }
        writer_.end(final);
        return true;
    }

private:
    // Null selects the run matcher.
    std::unique_ptr<ChainMatcher> chains_;
    std::vector<Match> matches_;
    BlockWriter writer_;
};

class ZlibDeflater final : public BandDeflater {
public:
    ZlibDeflater(int level, bool filtered)
        : level_(std::clamp(level, 1, 9)), strategy_(filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY) {}
    ~ZlibDeflater() override {
        if (ready_)
            deflateEnd(&stream_);
    }
    // A copy would share the zlib state behind stream_ and end it a second time.
    ZlibDeflater(const ZlibDeflater&) = delete;
    ZlibDeflater& operator=(const ZlibDeflater&) = delete;

    bool add(const std::uint8_t* data, std::size_t size, End end,
             std::vector<std::uint8_t>& out) override {
        if (size > UINT_MAX || !reset())
            return false;
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        const int flush = end == End::Band ? Z_SYNC_FLUSH : Z_FINISH;
        std::size_t used = out.size();
        // Offers the capacity already allocated as output room. `used` marks the real end until
        // the vector is cut back after the loop.
        out.resize(out.capacity());
        for (;;) {
            stream_.next_out = reserveTail(out, used);
            // avail_out is a 32-bit count, so larger room is offered in pieces.
            const std::size_t room = std::min<std::size_t>(out.size() - used, UINT_MAX);
            stream_.avail_out = static_cast<uInt>(room);
            const int rc = deflate(&stream_, flush);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return false;
            used += room - stream_.avail_out;
            // A sync flush is complete only when deflate leaves output room; a full buffer may
            // mean more is pending. If it was full by coincidence, the next call has nothing to do
            // and returns Z_BUF_ERROR, which is therefore accepted above. A finishing band goes on
            // until Z_STREAM_END.
            if (rc == Z_STREAM_END || (end == End::Band && stream_.avail_out > 0))
                break;
        }
        out.resize(used);
        return true;
    }

private:
    bool reset() {
        // Later bands reuse the allocated state with the same level and strategy. After a failed
        // init ready_ stays false, and the next band tries again.
        if (ready_)
            return deflateReset(&stream_) == Z_OK;
        // Raw deflate: the PNG writer adds the zlib header and the combined Adler-32.
        ready_ = deflateInit2(&stream_, level_, Z_DEFLATED, -MAX_WBITS, 8, strategy_) == Z_OK;
        return ready_;
    }

    int level_;
    int strategy_;
    bool ready_ = false;
    // Zeroed, because deflateInit2 reads the allocator pointers: null ones select zlib's own.
    z_stream stream_{};
};

} // namespace

std::unique_ptr<BandDeflater> makeRunDeflater() {
    return std::make_unique<MatchingDeflater>(false);
}

std::unique_ptr<BandDeflater> makeChainDeflater() {
    return std::make_unique<MatchingDeflater>(true);
}

std::unique_ptr<BandDeflater> makeZlibDeflater(int level, bool filtered) {
    return std::make_unique<ZlibDeflater>(level, filtered);
}

std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    return libdeflate_adler32(adler, data, size);
}

// The 64-bit variant takes the full length even where zlib's plain offset type has 32 bits.
std::uint32_t adler32Combine(std::uint32_t a, std::uint32_t b, std::size_t sizeB) {
    return static_cast<std::uint32_t>(::adler32_combine64(a, b, static_cast<z_off64_t>(sizeB)));
}

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

std::uint32_t crc32Combine(std::uint32_t a, std::uint32_t b, std::size_t sizeB) {
    return static_cast<std::uint32_t>(::crc32_combine64(a, b, static_cast<z_off64_t>(sizeB)));
}

} // namespace karvo::png
