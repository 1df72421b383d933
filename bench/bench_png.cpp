// The PNG encoder on screen-like images beside Qt's own writer. Images are generated: text
// (an editor: antialiased glyph strokes on flat grounds), photo (an image viewer: smooth colour
// fields with grain) and mixed (a desktop: wallpaper, windows with text, a web page with a
// photo, buttons). Each Karvo run reports the PNG size and its ratio to Qt's for the same
// image. For the two-core figure: taskset -c 0,1 bench_png
#include "png/PngEncoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace {

enum class Content { Text, Photo, Mixed };

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    int range(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1));
    }
};

uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Grey-level coverage masks, antialiased strokes between points of a 3x5 grid.
struct Glyphs {
    int w, h;
    std::vector<std::vector<uint8_t>> masks;
    explicit Glyphs(int scale) : w(8 * scale), h(16 * scale) {
        Rng rng(7);
        for (int g = 0; g < 80; ++g) {
            std::vector<uint8_t> m(static_cast<size_t>(w * h), 0);
            const int strokes = rng.range(2, 4);
            for (int s = 0; s < strokes; ++s) {
                const double x0 = 1.5 + rng.range(0, 2) * 2.0, y0 = 4 + rng.range(0, 4) * 2.0;
                const double x1 = 1.5 + rng.range(0, 2) * 2.0, y1 = 4 + rng.range(0, 4) * 2.0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
                        const double dx = x1 - x0, dy = y1 - y0;
                        const double len2 = dx * dx + dy * dy;
                        double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
                        t = std::clamp(t, 0.0, 1.0);
                        const double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
                        const double d = std::sqrt(ex * ex + ey * ey) * scale;
                        const double cov = std::clamp(0.5 * scale + 0.5 - d, 0.0, 1.0);
                        uint8_t& v = m[static_cast<size_t>(y * w + x)];
                        v = std::max(v, static_cast<uint8_t>(std::lround(cov * 255)));
                    }
            }
            masks.push_back(std::move(m));
        }
    }
};

QRgb blend(QRgb bg, QRgb fg, int a) {
    auto mix = [a](int b, int f) { return b + ((f - b) * a + 127) / 255; };
    return qRgb(mix(qRed(bg), qRed(fg)), mix(qGreen(bg), qGreen(fg)), mix(qBlue(bg), qBlue(fg)));
}

class Painter {
public:
    explicit Painter(QImage& img)
        : img_(img), scale_(img.width() >= 3000 ? 2 : 1), glyphs_(scale_) {}
    int scale() const { return scale_; }

    void fill(int x, int y, int w, int h, QRgb c) {
        for (int yy = std::max(0, y); yy < std::min(img_.height(), y + h); ++yy) {
            auto* row = reinterpret_cast<QRgb*>(img_.scanLine(yy));
            for (int xx = std::max(0, x); xx < std::min(img_.width(), x + w); ++xx)
                row[xx] = c;
        }
    }
    void frame(int x, int y, int w, int h, QRgb c) {
        fill(x, y, w, 1, c);
        fill(x, y + h - 1, w, 1, c);
        fill(x, y, 1, h, c);
        fill(x + w - 1, y, 1, h, c);
    }
    void vgradient(int x, int y, int w, int h, QRgb top, QRgb bottom) {
        for (int yy = 0; yy < h; ++yy)
            fill(x, y + yy, w, 1, blend(top, bottom, h > 1 ? yy * 255 / (h - 1) : 0));
    }
    // Smooth colour fields with sensor-like noise.
    void photo(int x, int y, int w, int h, uint32_t seed, int noise) {
        const double f = 1.0 / (90.0 * scale_);
        for (int yy = std::max(0, y); yy < std::min(img_.height(), y + h); ++yy) {
            auto* row = reinterpret_cast<QRgb*>(img_.scanLine(yy));
            for (int xx = std::max(0, x); xx < std::min(img_.width(), x + w); ++xx) {
                const double u = (xx - x) * f, v = (yy - y) * f;
                const double s1 = std::sin(u * 1.3 + seed) + std::sin(v * 0.9 + 2 * seed);
                const double s2 =
                    std::sin((u + v) * 2.1 + seed * 0.5) * std::cos(u * 0.7 - v * 1.7);
                const double s3 = std::sin(u * 5.3 + std::sin(v * 3.1)) * 0.35;
                const uint32_t hsh = hash32(static_cast<uint32_t>(xx * 73856093) ^
                                            static_cast<uint32_t>(yy * 19349663) ^ seed);
                // Grain mostly shared by the channels (luma), a little chroma.
                const int luma = noise ? static_cast<int>(hsh & 0xff) % (2 * noise + 1) - noise : 0;
                auto ch = [&](double base, double a, double b, double c, int k) {
                    const int n =
                        noise ? luma + static_cast<int>((hsh >> (8 + k * 8)) & 0xff) % 3 - 1 : 0;
                    return std::clamp(static_cast<int>(base + a * s1 + b * s2 + c * s3) + n, 0,
                                      255);
                };
                row[xx] =
                    qRgb(ch(120, 45, 30, 20, 0), ch(130, 30, 45, 25, 1), ch(110, 25, 20, 50, 2));
            }
        }
    }
    // Lines of random words, clipped to the rectangle.
    void text(int x, int y, int w, int h, QRgb bg, QRgb fg, uint32_t seed, bool code) {
        Rng rng(seed);
        static const QRgb syntax[] = {qRgb(0, 92, 197), qRgb(111, 66, 193), qRgb(34, 134, 58),
                                      qRgb(227, 98, 9), qRgb(215, 58, 73)};
        const int lineH = 20 * scale_;
        for (int ly = y + 4 * scale_; ly + glyphs_.h <= y + h; ly += lineH) {
            int lx = x + 8 * scale_ + (code ? rng.range(0, 4) * 4 * glyphs_.w : 0);
            const int end = x + w - 8 * scale_ - rng.range(0, w / 3);
            if (rng.range(0, 9) == 0)
                continue; // blank line
            while (lx < end) {
                const int len = rng.range(2, 10);
                const QRgb c = code && rng.range(0, 3) == 0 ? syntax[rng.range(0, 4)] : fg;
                for (int i = 0; i < len && lx + glyphs_.w <= end; ++i, lx += glyphs_.w)
                    glyph(lx, ly, static_cast<int>(rng.next() % (rng.range(0, 1) ? 26 : 80)), bg,
                          c);
                lx += glyphs_.w;
            }
        }
    }
    void glyph(int x, int y, int g, QRgb bg, QRgb fg) {
        const auto& m = glyphs_.masks[static_cast<size_t>(g)];
        for (int yy = 0; yy < glyphs_.h; ++yy) {
            if (y + yy < 0 || y + yy >= img_.height())
                continue;
            auto* row = reinterpret_cast<QRgb*>(img_.scanLine(y + yy));
            for (int xx = 0; xx < glyphs_.w; ++xx)
                if (x + xx >= 0 && x + xx < img_.width() &&
                    m[static_cast<size_t>(yy * glyphs_.w + xx)])
                    row[x + xx] = blend(bg, fg, m[static_cast<size_t>(yy * glyphs_.w + xx)]);
        }
    }
    void button(int x, int y, int w, int h, QRgb c) {
        fill(x, y, w, h, c);
        frame(x, y, w, h, blend(c, qRgb(0, 0, 0), 40));
        text(x + 4 * scale_, y + (h - 24 * scale_) / 2, w - 8 * scale_, 24 * scale_, c,
             qRgb(255, 255, 255), x ^ y, false);
    }

private:
    QImage& img_;
    int scale_;
    Glyphs glyphs_;
};

void window(Painter& p, int x, int y, int w, int h) {
    const int s = p.scale();
    p.fill(x - s, y - s, w + 2 * s, h + 2 * s, qRgb(160, 160, 160));
    p.fill(x, y, w, 30 * s, qRgb(236, 236, 236));
    p.text(x + w / 3, y + 4 * s, w / 3, 24 * s, qRgb(236, 236, 236), qRgb(60, 60, 60),
           static_cast<uint32_t>(w), false);
    for (int i = 0; i < 3; ++i)
        p.fill(x + (10 + i * 20) * s, y + 9 * s, 12 * s, 12 * s,
               i == 0   ? qRgb(255, 95, 87)
               : i == 1 ? qRgb(254, 188, 46)
                        : qRgb(40, 200, 64));
}

QImage make(int width, int height, Content content) {
    QImage img(width, height, QImage::Format_RGB32);
    Painter p(img);
    const int s = p.scale();
    const QRgb white = qRgb(255, 255, 255), ink = qRgb(30, 30, 30);
    switch (content) {
    case Content::Text: {
        // Code editor: sidebar, gutter, text, status bar.
        p.fill(0, 0, width, height, white);
        p.fill(0, 0, width, 28 * s, qRgb(221, 221, 221));
        p.text(0, 2 * s, width / 2, 24 * s, qRgb(221, 221, 221), ink, 1, false);
        p.fill(0, 28 * s, 260 * s, height, qRgb(243, 243, 243));
        p.text(0, 36 * s, 250 * s, height - 60 * s, qRgb(243, 243, 243), qRgb(70, 70, 70), 2, true);
        p.fill(260 * s, 28 * s, 50 * s, height, qRgb(250, 250, 250));
        p.text(262 * s, 28 * s, 46 * s, height - 50 * s, qRgb(250, 250, 250), qRgb(150, 150, 150),
               3, false);
        p.text(310 * s, 28 * s, width - 310 * s, height - 50 * s, white, ink, 4, true);
        p.fill(0, height - 22 * s, width, 22 * s, qRgb(0, 122, 204));
        p.text(0, height - 22 * s, width / 3, 22 * s, qRgb(0, 122, 204), white, 5, false);
        break;
    }
    case Content::Photo: {
        // Image viewer: dark chrome around a large photo.
        p.fill(0, 0, width, height, qRgb(32, 32, 32));
        p.fill(0, 0, width, 40 * s, qRgb(48, 48, 48));
        p.text(width / 3, 6 * s, width / 3, 28 * s, qRgb(48, 48, 48), qRgb(220, 220, 220), 6,
               false);
        p.photo(width / 16, 60 * s, width * 7 / 8, height - 120 * s, 11, 3);
        p.fill(0, height - 40 * s, width, 40 * s, qRgb(48, 48, 48));
        for (int i = 0; i < 8; ++i)
            p.photo(width / 2 - 4 * 70 * s + i * 70 * s, height - 36 * s, 60 * s, 32 * s, 20 + i,
                    3);
        break;
    }
    case Content::Mixed: {
        // Desktop: wallpaper, panel, an editor, a browser page with a photo, a dialog.
        p.photo(0, 0, width, height, 3, 1);
        p.fill(0, 0, width, 26 * s, qRgb(40, 40, 40));
        p.text(0, 2 * s, width / 4, 22 * s, qRgb(40, 40, 40), qRgb(230, 230, 230), 7, false);
        const int ex = width / 20, ey = height / 10, ew = width * 9 / 20, eh = height * 7 / 10;
        window(p, ex, ey, ew, eh);
        p.fill(ex, ey + 30 * s, ew, eh - 30 * s, white);
        p.text(ex, ey + 30 * s, ew, eh - 30 * s, white, ink, 8, true);
        const int bx = width / 2 + width / 40, by = height / 8, bw = width * 9 / 20,
                  bh = height * 3 / 4;
        window(p, bx, by, bw, bh);
        p.fill(bx, by + 30 * s, bw, bh - 30 * s, qRgb(246, 247, 249));
        p.fill(bx, by + 30 * s, bw, 36 * s, qRgb(255, 255, 255));
        p.frame(bx + 60 * s, by + 36 * s, bw - 120 * s, 24 * s, qRgb(200, 200, 200));
        p.text(bx + 64 * s, by + 34 * s, bw / 2, 26 * s, white, qRgb(90, 90, 90), 9, false);
        p.photo(bx + 20 * s, by + 80 * s, bw - 40 * s, bh / 3, 12, 3);
        for (int c = 0; c < 3; ++c) {
            const int cx = bx + 20 * s + c * (bw - 40 * s) / 3, cy = by + 100 * s + bh / 3;
            const int cw = (bw - 40 * s) / 3 - 10 * s, ch = bh / 3;
            p.fill(cx, cy, cw, ch, white);
            p.frame(cx, cy, cw, ch, qRgb(225, 225, 225));
            p.text(cx, cy + 8 * s, cw, ch - 60 * s, white, ink, 10 + c, false);
            p.button(cx + 10 * s, cy + ch - 44 * s, 100 * s, 32 * s, qRgb(0, 122, 255));
        }
        const int dx = width / 3, dy = height * 2 / 3, dw = width / 4, dh = height / 5;
        window(p, dx, dy, dw, dh);
        p.fill(dx, dy + 30 * s, dw, dh - 30 * s, qRgb(236, 236, 236));
        p.text(dx + 20 * s, dy + 44 * s, dw - 40 * s, dh / 2 - 30 * s, qRgb(236, 236, 236), ink, 13,
               false);
        p.button(dx + dw - 230 * s, dy + dh - 46 * s, 100 * s, 32 * s, qRgb(200, 200, 200));
        p.button(dx + dw - 120 * s, dy + dh - 46 * s, 100 * s, 32 * s, qRgb(0, 122, 255));
        break;
    }
    }
    return img;
}

QByteArray qtPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

struct Sample {
    QImage image;
    qsizetype qtSize = 0;
};

// Generated once per size and content; Qt's size is taken on first use.
Sample& sample(int width, int height, Content content) {
    static std::map<std::tuple<int, int, int>, Sample> samples;
    Sample& s = samples[{width, height, static_cast<int>(content)}];
    if (s.image.isNull())
        s.image = make(width, height, content);
    if (s.qtSize == 0)
        s.qtSize = qtPng(s.image).size();
    return s;
}

const char* name(Content content) {
    switch (content) {
    case Content::Text:
        return "text";
    case Content::Photo:
        return "photo";
    case Content::Mixed:
        return "mixed";
    }
    return "";
}

void karvoPng(benchmark::State& state, int width, int height, Content content, int level) {
    Sample& s = sample(width, height, content);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray png = karvo::png::encode(s.image, {2.0, level, 0});
        size = png.size();
        benchmark::DoNotOptimize(png.constData());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["vsQt%"] = 100.0 * static_cast<double>(size) / static_cast<double>(s.qtSize);
}

void qtWriter(benchmark::State& state, int width, int height, Content content) {
    Sample& s = sample(width, height, content);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray png = qtPng(s.image);
        size = png.size();
        benchmark::DoNotOptimize(png.constData());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void registerAll() {
    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}, {5120, 2880}};
    for (auto [w, h] : sizes)
        for (Content c : {Content::Text, Content::Photo, Content::Mixed}) {
            const std::string suffix = std::to_string(w) + "x" + std::to_string(h) + "/" + name(c);
            benchmark::RegisterBenchmark(("Karvo/" + suffix).c_str(), karvoPng, w, h, c, 1)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0)
                ->UseRealTime();
            // Saved files: zlib level 6.
            benchmark::RegisterBenchmark(("KarvoLevel6/" + suffix).c_str(), karvoPng, w, h, c, 6)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("Qt/" + suffix).c_str(), qtWriter, w, h, c)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2)
                ->UseRealTime();
        }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
