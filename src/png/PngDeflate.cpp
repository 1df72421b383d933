#include "png/PngDeflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace karvo::png {
namespace {

// Room made in the output before each call; deflate then runs until it stops needing more.
constexpr std::size_t kOutputStep = 64 * 1024;

std::uint8_t* reserveTail(std::vector<std::uint8_t>& out, std::size_t used) {
    if (out.size() - used < kOutputStep)
        out.resize(std::max(out.size() * 3 / 2, used + kOutputStep));
    return out.data() + used;
}

class IsalDeflater final : public BandDeflater {
public:
    explicit IsalDeflater(int level)
        : level_(static_cast<std::uint32_t>(std::clamp(level, 1, ISAL_DEF_MAX_LEVEL))),
          levelBuffer_(level_ == 1   ? ISAL_DEF_LVL1_DEFAULT
                       : level_ == 2 ? ISAL_DEF_LVL2_DEFAULT
                                     : ISAL_DEF_LVL3_DEFAULT) {}

    bool begin(int windowBits) override {
        isal_deflate_init(&stream_);
        stream_.level = level_;
        stream_.hist_bits = static_cast<std::uint16_t>(std::clamp(windowBits, 8, 15));
        stream_.level_buf = levelBuffer_.data();
        stream_.level_buf_size = static_cast<std::uint32_t>(levelBuffer_.size());
        return true;
    }

    bool add(const std::uint8_t* data, std::size_t size, End end,
             std::vector<std::uint8_t>& out) override {
        if (size > UINT32_MAX)
            return false;
        stream_.next_in = const_cast<std::uint8_t*>(data);
        stream_.avail_in = static_cast<std::uint32_t>(size);
        stream_.flush = end == End::Band ? SYNC_FLUSH : NO_FLUSH;
        stream_.end_of_stream = end == End::Stream ? 1 : 0;
        std::size_t used = out.size();
        out.resize(out.capacity());
        for (;;) {
            stream_.next_out = reserveTail(out, used);
            const std::size_t room = std::min<std::size_t>(out.size() - used, UINT32_MAX);
            stream_.avail_out = static_cast<std::uint32_t>(room);
            if (isal_deflate(&stream_) != COMP_OK)
                return false;
            used += room - stream_.avail_out;
            const bool finished = end != End::Stream || stream_.internal_state.state == ZSTATE_END;
            if (stream_.avail_in == 0 && stream_.avail_out > 0 && finished)
                break;
        }
        out.resize(used);
        return true;
    }

private:
    std::uint32_t level_;
    std::vector<std::uint8_t> levelBuffer_;
    isal_zstream stream_{};
};

class ZlibDeflater final : public BandDeflater {
public:
    ZlibDeflater(int level, bool filtered)
        : level_(std::clamp(level, 1, 9)), strategy_(filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY) {}
    ~ZlibDeflater() override {
        if (ready_)
            deflateEnd(&stream_);
    }
    ZlibDeflater(const ZlibDeflater&) = delete;
    ZlibDeflater& operator=(const ZlibDeflater&) = delete;

    // zlib keeps its full window: at its levels the longer search pays off.
    bool begin(int /*windowBits*/) override {
        if (ready_)
            return deflateReset(&stream_) == Z_OK;
        // Raw deflate: the PNG writer adds the zlib header and the combined Adler-32.
        ready_ = deflateInit2(&stream_, level_, Z_DEFLATED, -MAX_WBITS, 8, strategy_) == Z_OK;
        return ready_;
    }

    bool add(const std::uint8_t* data, std::size_t size, End end,
             std::vector<std::uint8_t>& out) override {
        if (size > UINT_MAX)
            return false;
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        const int flush = end == End::Band ? Z_SYNC_FLUSH : Z_FINISH;
        std::size_t used = out.size();
        out.resize(out.capacity());
        for (;;) {
            stream_.next_out = reserveTail(out, used);
            const std::size_t room = std::min<std::size_t>(out.size() - used, UINT_MAX);
            stream_.avail_out = static_cast<uInt>(room);
            const int rc = deflate(&stream_, flush);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return false;
            used += room - stream_.avail_out;
            if (rc == Z_STREAM_END || (end == End::Band && stream_.avail_out > 0))
                break;
        }
        out.resize(used);
        return true;
    }

private:
    int level_;
    int strategy_;
    bool ready_ = false;
    z_stream stream_{};
};

} // namespace

std::unique_ptr<BandDeflater> makeFastDeflater(int level) {
    return std::make_unique<IsalDeflater>(level);
}

std::unique_ptr<BandDeflater> makeZlibDeflater(int level, bool filtered) {
    return std::make_unique<ZlibDeflater>(level, filtered);
}

std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    return isal_adler32(adler, data, size);
}

std::uint32_t adler32Combine(std::uint32_t a, std::uint32_t b, std::size_t sizeB) {
    return static_cast<std::uint32_t>(::adler32_combine64(a, b, static_cast<z_off64_t>(sizeB)));
}

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    return crc32_gzip_refl(crc, data, size);
}

std::uint32_t crc32Combine(std::uint32_t a, std::uint32_t b, std::size_t sizeB) {
    return static_cast<std::uint32_t>(::crc32_combine64(a, b, static_cast<z_off64_t>(sizeB)));
}

} // namespace karvo::png
