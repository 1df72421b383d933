// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/ShmSegmentPool.h"
#include "platform/x11/X11PixelLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

using namespace karvo;

namespace {

X11PixelLayout layout(int depth, int bpp, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                      bool lsbFirst = true) {
    X11PixelLayout l;
    l.depth = depth;
    l.bitsPerPixel = bpp;
    l.redMask = r;
    l.greenMask = g;
    l.blueMask = b;
    l.lsbFirst = lsbFirst;
    return l;
}

// Which layouts QImage reads as they are, and which need the one conversion.
TEST(X11PixelLayoutTest, DirectFormatFollowsDepthBitsAndMasks) {
    struct Row {
        X11PixelLayout layout;
        QImage::Format format;
    };
    const std::vector<Row> rows = {
        {layout(24, 32, 0xff0000, 0xff00, 0xff), QImage::Format_RGB32},
        {layout(32, 32, 0xff0000, 0xff00, 0xff), QImage::Format_ARGB32_Premultiplied},
        {layout(30, 32, 0x3ff00000, 0xffc00, 0x3ff), QImage::Format_RGB30},
        {layout(30, 32, 0x3ff, 0xffc00, 0x3ff00000), QImage::Format_BGR30},
        {layout(16, 16, 0xf800, 0x7e0, 0x1f), QImage::Format_RGB16},
        {layout(15, 16, 0x7c00, 0x3e0, 0x1f), QImage::Format_RGB555},
        {layout(24, 24, 0xff0000, 0xff00, 0xff), QImage::Format_BGR888},
        // The same bits in another order, or the other byte order: converted.
        {layout(24, 32, 0xff, 0xff00, 0xff0000), QImage::Format_Invalid},
        {layout(24, 32, 0xff0000, 0xff00, 0xff, false), QImage::Format_Invalid},
        {layout(16, 16, 0xf800, 0x7e0, 0x1f, false), QImage::Format_Invalid},
        {layout(30, 32, 0xff0000, 0xff00, 0xff), QImage::Format_Invalid},
        {layout(12, 16, 0xf00, 0xf0, 0xf), QImage::Format_Invalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "depth " << row.layout.depth << " bpp " << row.layout.bitsPerPixel
                     << " red " << std::hex << row.layout.redMask);
        EXPECT_EQ(directFormat(row.layout), row.format);
    }
}

TEST(X11PixelLayoutTest, RowsArePaddedToTheScanlinePad) {
    X11PixelLayout l = layout(16, 16, 0xf800, 0x7e0, 0x1f);
    EXPECT_EQ(l.bytesPerLine(3), 8);
    EXPECT_EQ(l.bytesPerLine(4), 8);
    l.bitsPerPixel = 24;
    EXPECT_EQ(l.bytesPerLine(3), 12);
    EXPECT_EQ(l.bytesPerLine(5), 16);
}

// Zero copy where the layout matches, and the pixels Qt's own conversions give.
TEST(X11PixelLayoutTest, DirectLayoutsShareTheBytesAndReadAsTheServerMeantThem) {
    // 0x3ff00000 | 0x000ffc00 | 0x3ff: red 1023 (full), green 0x200 (half), blue 0.
    std::vector<std::uint32_t> deep = {0x3ff80000u, 0x000003ffu};
    const QImage rgb30 = wrapPixels(reinterpret_cast<uchar*>(deep.data()), 2, 1,
                                    layout(30, 32, 0x3ff00000, 0xffc00, 0x3ff));
    EXPECT_EQ(rgb30.constBits(), reinterpret_cast<const uchar*>(deep.data()));
    // The padding bits stay as the server left them (0), as at depth 24.
    EXPECT_EQ(rgb30.pixel(0, 0) & 0xffffff, qRgb(255, 128, 0) & 0xffffff);
    EXPECT_EQ(rgb30.pixel(1, 0) & 0xffffff, qRgb(0, 0, 255) & 0xffffff);

    std::vector<std::uint16_t> shallow = {0xf800, 0x07e0, 0x0010, 0};
    const QImage rgb16 = wrapPixels(reinterpret_cast<uchar*>(shallow.data()), 3, 1,
                                    layout(16, 16, 0xf800, 0x7e0, 0x1f));
    EXPECT_EQ(rgb16.constBits(), reinterpret_cast<const uchar*>(shallow.data()));
    EXPECT_EQ(rgb16.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(rgb16.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(rgb16.pixel(2, 0), qRgb(0, 0, 132)); // 16 of 31: the top bits repeated
}

int released = 0;
void countRelease(void*) {
    ++released;
}

// Other layouts are converted once into RGB32, channel by mask, and the source let go at once.
TEST(X11PixelLayoutTest, OtherLayoutsAreConvertedOnceAndReleaseTheirBytes) {
    struct Row {
        const char* what;
        X11PixelLayout layout;
        std::vector<uchar> bytes; // two pixels, rows padded to 32 bits
        QRgb first, second;
    };
    const std::vector<Row> rows = {
        {"blue in the high byte",
         layout(24, 32, 0xff, 0xff00, 0xff0000),
         {0x11, 0x22, 0x33, 0, 0xff, 0, 0, 0},
         qRgb(0x11, 0x22, 0x33),
         qRgb(0xff, 0, 0)},
        {"most significant byte first",
         layout(24, 32, 0xff0000, 0xff00, 0xff, false),
         {0, 0x11, 0x22, 0x33, 0, 0, 0, 0xff},
         qRgb(0x11, 0x22, 0x33),
         qRgb(0, 0, 0xff)},
        {"565 most significant byte first",
         layout(16, 16, 0xf800, 0x7e0, 0x1f, false),
         {0xf8, 0x00, 0x00, 0x1f},
         qRgb(255, 0, 0),
         qRgb(0, 0, 255)},
        {"444 in 16 bits",
         layout(12, 16, 0xf00, 0xf0, 0xf),
         {0x21, 0x03, 0xff, 0x0f},
         qRgb(0x33, 0x22, 0x11),
         qRgb(0xff, 0xff, 0xff)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uchar> bytes = row.bytes;
        released = 0;
        const QImage image = wrapPixels(bytes.data(), 2, 1, row.layout, countRelease, nullptr);
        EXPECT_EQ(released, 1);
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        std::memset(bytes.data(), 0, bytes.size()); // the image keeps its own pixels
        EXPECT_EQ(image.pixel(0, 0), row.first);
        EXPECT_EQ(image.pixel(1, 0), row.second);
    }
    // Not a true-colour layout: nothing, and the bytes still let go.
    std::vector<uchar> indexed(4);
    released = 0;
    EXPECT_TRUE(
        wrapPixels(indexed.data(), 4, 1, layout(8, 8, 0, 0, 0), countRelease, nullptr).isNull());
    EXPECT_EQ(released, 1);
}

// The allocator the pool sees: counts, and segments that can vanish under it.
class FakeAllocator final : public ShmAllocator {
public:
    std::optional<ShmSegment> create(std::size_t bytes) override {
        if (refuse)
            return std::nullopt;
        ShmSegment s{next++, 0, bytes, &mapped};
        alive[s.id] = bytes;
        ++created;
        return s;
    }
    bool map(ShmSegment& s) override {
        if (!alive.count(s.id))
            return false;
        s.address = &mapped;
        return true;
    }
    void unmap(ShmSegment& s) override { s.address = nullptr; }
    void destroy(ShmSegment& s) override {
        alive.erase(s.id);
        destroyed.push_back(s.id);
    }

    int next = 1;
    int created = 0;
    bool refuse = false;
    std::map<int, std::size_t> alive;
    std::vector<int> destroyed;
    char mapped = 0;
};

constexpr std::size_t MB = 1 << 20;

TEST(ShmSegmentPoolTest, ReusesTheSmallestIdleSegmentThatIsLargeEnough) {
    FakeAllocator a;
    ShmSegmentPool pool(a, 100 * MB);
    ShmSegment* big = pool.acquire(33 * MB);
    ShmSegment* small = pool.acquire(8 * MB);
    ASSERT_TRUE(big && small);
    EXPECT_NE(big->address, nullptr);
    pool.release(big);
    EXPECT_EQ(big->address, nullptr) << "kept mapped between captures";
    EXPECT_TRUE(pool.release(small));

    // A monitor that shrank, or the smaller one: no new segment, the tightest fit.
    EXPECT_EQ(pool.acquire(7 * MB), small);
    EXPECT_EQ(pool.acquire(20 * MB), big);
    EXPECT_EQ(a.created, 2);
    // Both busy: a third capture at once gets its own.
    ShmSegment* third = pool.acquire(1 * MB);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(a.created, 3);
    EXPECT_FALSE(pool.release(third)) << "two segments are still in use";
    pool.release(small);
    EXPECT_TRUE(pool.release(big));
}

// Docking and undocking: monitors of new sizes come and go; the pool stays under its cap,
// drops the least recently used first, and never a segment in use.
TEST(ShmSegmentPoolTest, MonitorSizeChangesEvictTheLeastRecentlyUsedUnderTheCap) {
    FakeAllocator a;
    ShmSegmentPool pool(a, 70 * MB);
    auto capture = [&](std::size_t bytes) {
        ShmSegment* s = pool.acquire(bytes);
        EXPECT_NE(s, nullptr);
        if (s)
            pool.release(s);
        return s ? s->id : -1;
    };
    const int laptop = capture(8 * MB);
    const int dock = capture(33 * MB);
    EXPECT_EQ(capture(8 * MB), laptop);
    // A new, larger monitor: the dock's segment is older than the laptop's and goes first.
    const int wide = capture(36 * MB);
    EXPECT_EQ(a.destroyed, std::vector<int>{dock});
    EXPECT_LE(pool.pooledBytes(), 70 * MB);
    EXPECT_EQ(capture(8 * MB), laptop);
    EXPECT_EQ(capture(30 * MB), wide);
    EXPECT_EQ(a.created, 3);

    // Over the cap with a segment in use: the idle ones go, the busy one stays.
    ShmSegment* held = pool.acquire(36 * MB);
    ASSERT_NE(held, nullptr);
    ShmSegment* huge = pool.acquire(60 * MB);
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(a.alive.count(held->id));
    EXPECT_FALSE(a.alive.count(laptop));
    pool.release(huge);
    pool.release(held);
    EXPECT_LE(pool.pooledBytes(), 70 * MB);
    EXPECT_TRUE(a.alive.count(held->id)) << "the most recently used stays";

    // One monitor larger than the whole cap still keeps its segment between captures.
    const int giant = capture(130 * MB);
    EXPECT_EQ(capture(130 * MB), giant);
    EXPECT_EQ(pool.segmentCount(), 1u);
}

TEST(ShmSegmentPoolTest, DropsWhatTheLatestRequestDidNotUseAndForgetsVanishedSegments) {
    FakeAllocator a;
    ShmSegmentPool pool(a, 200 * MB);
    pool.beginRequest();
    ShmSegment* old = pool.acquire(2 * MB);
    pool.release(old);
    const int oldId = old->id;
    pool.beginRequest();
    ShmSegment* left = pool.acquire(8 * MB);
    ShmSegment* right = pool.acquire(4 * MB);
    pool.release(left);
    pool.dropUnneeded(); // `right` is still in use and stays too
    EXPECT_FALSE(a.alive.count(oldId));
    EXPECT_TRUE(a.alive.count(left->id));
    EXPECT_TRUE(a.alive.count(right->id));
    pool.release(right);

    // The system lost a segment (the server let go of it): a fresh one replaces it.
    a.alive.erase(left->id);
    ShmSegment* again = pool.acquire(8 * MB);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(a.created, 4);
    pool.release(again);

    a.refuse = true;
    EXPECT_EQ(pool.acquire(300 * MB), nullptr);
    pool.dropIdle();
    EXPECT_EQ(pool.segmentCount(), 0u);
    EXPECT_TRUE(a.alive.empty());
}

} // namespace
