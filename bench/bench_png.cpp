// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG encoder on screen-like images beside Qt's own writer. Images are generated: text
// (an editor: antialiased glyph strokes on flat grounds), photo (an image viewer: smooth colour
// fields with grain), mixed (a desktop: wallpaper, windows with text, a web page with a
// photo, buttons) and ui (an IDE with real text drawn by Qt: code, prose, a terminal, toolbars
// and flat panels). Each Karvo run reports the PNG size and its ratio to Qt's for the same
// image. For the two-core figure: taskset -c 0,1 bench_png
#include "png/PngEncoder.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace {

// The value picks the drawing path in make(), is part of the cache key in sample(), and becomes
// the last part of the benchmark name through name(). A new kind needs a case in both switches and
// an entry in the loop of registerAll().
enum class Content { Text, Photo, Mixed, Ui };

// Xorshift generator with a 64-bit state. Its output depends on the seed alone, so an image drawn
// from fixed seeds is the same on every run and the PNG sizes can be compared.
struct Rng {
    uint64_t s;
    // Xorshift cannot leave state 0, so the added 1 matters: seed 0 starts from state 1. The
    // multiplication spreads small neighbouring seeds such as 1, 2 and 3 over the whole word.
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Returns bits 16 to 47 of the state and drops the lowest ones.
        return static_cast<uint32_t>(s >> 16);
    }
    // Both ends are included: range(2, 4) takes next() modulo 3 and yields 2, 3 or 4. hi must not
    // be below lo, since hi equal to lo - 1 would divide by zero. A call uses up one number even
    // when lo equals hi.
    int range(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1));
    }
};

// Stateless mixer: xor-shifts and odd multiplications are each reversible, so different inputs
// give different outputs. photo() uses it instead of Rng so that the grain of a pixel does not
// depend on how many pixels were drawn before it.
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
    // Cell size in image pixels: 8x16 at scale 1, 16x32 at scale 2.
    int w, h;
    // One mask per glyph, row by row, w * h bytes, from 0 (untouched) to 255 (fully covered).
    std::vector<std::vector<uint8_t>> masks;
    explicit Glyphs(int scale) : w(8 * scale), h(16 * scale) {
        // The seed is fixed and no draw depends on the scale, so scale 2 gives the same strokes as
        // scale 1 at twice the resolution.
        Rng rng(7);
        // Painter::text() picks indices below 80, so the two numbers must change together.
        for (int g = 0; g < 80; ++g) {
            std::vector<uint8_t> m(static_cast<size_t>(w * h), 0);
            const int strokes = rng.range(2, 4);
            for (int s = 0; s < strokes; ++s) {
                // Coordinates are in unscaled cell units: x is 1.5, 3.5 or 5.5 and y is 4, 6, 8,
                // 10 or 12. This leaves a margin inside the 8x16 cell, so neighbouring glyphs and
                // lines do not touch.
                const double x0 = 1.5 + rng.range(0, 2) * 2.0, y0 = 4 + rng.range(0, 4) * 2.0;
                const double x1 = 1.5 + rng.range(0, 2) * 2.0, y1 = 4 + rng.range(0, 4) * 2.0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        // The pixel centre is brought back to cell units, so the distance is
                        // computed in one coordinate system for both scales.
                        const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
                        const double dx = x1 - x0, dy = y1 - y0;
                        const double len2 = dx * dx + dy * dy;
                        // Position of the nearest point along the stroke, from 0 at the first end
                        // to 1 at the second. If both ends fell on the same grid point the length
                        // is 0; t then stays 0 and the stroke becomes a dot instead of dividing by
                        // zero.
                        double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
                        t = std::clamp(t, 0.0, 1.0);
                        const double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
                        const double d = std::sqrt(ex * ex + ey * ey) * scale;
                        // The stroke is one unit wide with an edge ramp one pixel wide, d being in
                        // pixels. At scale 1, d = 0 gives 1, d = 0.5 gives 0.5 (stored as 128) and
                        // d = 1 gives 0. At scale 2 coverage is full up to d = 0.5 and gone at
                        // 1.5.
                        const double cov = std::clamp(0.5 * scale + 0.5 - d, 0.0, 1.0);
                        uint8_t& v = m[static_cast<size_t>(y) * static_cast<size_t>(w) +
                                       static_cast<size_t>(x)];
                        // Keeping the maximum rather than the sum stops crossing strokes from
                        // overflowing the byte or growing thicker where they meet.
                        v = std::max(v, static_cast<uint8_t>(std::lround(cov * 255)));
                    }
            }
            masks.push_back(std::move(m));
        }
    }
};

// Mixes each channel separately with weight a out of 255; weight 0 returns bg. For bg 0, fg 255
// and a 128 a channel becomes (255 * 128 + 127) / 255 = 128. The result is opaque, because qRgb
// sets full alpha.
QRgb blend(QRgb bg, QRgb fg, int a) {
    auto mix = [a](int b, int f) { return b + ((f - b) * a + 127) / 255; };
    return qRgb(mix(qRed(bg), qRed(fg)), mix(qGreen(bg), qGreen(fg)), mix(qBlue(bg), qBlue(fg)));
}

// Draws directly into the scan lines of an image it does not own, so the image must outlive it.
// The pixels are accessed as QRgb, which requires a 32-bit format such as the RGB32 that make()
// creates. Coordinates are image pixels; callers multiply their sizes by scale().
class Painter {
public:
    explicit Painter(QImage& img)
        : img_(img), scale_(img.width() >= 3000 ? 2 : 1), glyphs_(scale_) {}
    int scale() const { return scale_; }

    // The rectangle is clipped to the image, so callers may pass one that runs past an edge. The
    // text layout relies on this with panels that start at 28 * s and are still given the full
    // image height.
    void fill(int x, int y, int w, int h, QRgb c) {
        for (int yy = std::max(0, y); yy < std::min(img_.height(), y + h); ++yy) {
            auto* row = reinterpret_cast<QRgb*>(img_.scanLine(yy));
            for (int xx = std::max(0, x); xx < std::min(img_.width(), x + w); ++xx)
                row[xx] = c;
        }
    }
    // The border lies inside the rectangle and stays one pixel thick at both scales.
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
        // Radians per pixel. Dividing by the scale makes the fields twice as wide in pixels at
        // scale 2. At scale 1 the term with factor 1.3 repeats about every 435 pixels (2 * pi /
        // 1.3 * 90).
        const double f = 1.0 / (90.0 * scale_);
        for (int yy = std::max(0, y); yy < std::min(img_.height(), y + h); ++yy) {
            auto* row = reinterpret_cast<QRgb*>(img_.scanLine(yy));
            for (int xx = std::max(0, x); xx < std::min(img_.width(), x + w); ++xx) {
                // The fields are measured from the corner of the rectangle and move with it, while
                // the grain below is hashed from image coordinates.
                const double u = (xx - x) * f, v = (yy - y) * f;
                const double s1 = std::sin(u * 1.3 + seed) + std::sin(v * 0.9 + 2 * seed);
                const double s2 =
                    std::sin((u + v) * 2.1 + seed * 0.5) * std::cos(u * 0.7 - v * 1.7);
                const double s3 = std::sin(u * 5.3 + std::sin(v * 3.1)) * 0.35;
                const uint32_t hsh = hash32(static_cast<uint32_t>(xx * 73856093) ^
                                            static_cast<uint32_t>(yy * 19349663) ^ seed);
                // Grain mostly shared by the channels (luma), a little chroma.
                const int luma = noise ? static_cast<int>(hsh & 0xff) % (2 * noise + 1) - noise : 0;
                // Each channel takes its own byte of the hash, bits 8, 16 or 24 upwards, for a
                // chroma offset of -1 to 1; the low byte already gave the shared luma, -3 to 3 for
                // noise 3. Noise 0 turns both off. The clamp is needed: red can reach 120 - 90 -
                // 30 - 7 = -7, and qRgb keeps only the low eight bits, which would turn that into
                // a bright value.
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
        // The generator is local, so a block of text depends on its arguments and not on what was
        // drawn before it.
        Rng rng(seed);
        static const QRgb syntax[] = {qRgb(0, 92, 197), qRgb(111, 66, 193), qRgb(34, 134, 58),
                                      qRgb(227, 98, 9), qRgb(215, 58, 73)};
        const int lineH = 20 * scale_;
        // A line is drawn only if its whole glyph cell fits in height. In a box 24 units high the
        // first line spans 4 to 20 and fits, while the next would end at 40, so title bars and
        // buttons get a single line.
        for (int ly = y + 4 * scale_; ly + glyphs_.h <= y + h; ly += lineH) {
            // Code lines are indented by 0 to 4 levels of four cells each.
            int lx = x + 8 * scale_ + (code ? rng.range(0, 4) * 4 * glyphs_.w : 0);
            // The right margin is ragged: a line may stop up to a third of the width early.
            const int end = x + w - 8 * scale_ - rng.range(0, w / 3);
            if (rng.range(0, 9) == 0)
                continue; // blank line
            while (lx < end) {
                const int len = rng.range(2, 10);
                // In code about one word in four gets a syntax colour, and the colour holds for
                // the whole word. With code false the short circuit draws no number, so the same
                // seed then gives other words.
                const QRgb c = code && rng.range(0, 3) == 0 ? syntax[rng.range(0, 4)] : fg;
                for (int i = 0; i < len && lx + glyphs_.w <= end; ++i, lx += glyphs_.w)
                    glyph(lx, ly, static_cast<int>(rng.next() % (rng.range(0, 1) ? 26 : 80)), bg,
                          c);
                // One empty cell separates words. It also guarantees that the loop ends: when no
                // further glyph fits before the end, the inner loop draws nothing and this step
                // alone moves lx on.
                lx += glyphs_.w;
            }
        }
    }
    // Blends against the bg argument and does not read the image, so bg must be the colour already
    // painted there or the glyph edges get a wrong fringe. Pixels with zero coverage are left
    // alone, and parts outside the image are skipped.
    void glyph(int x, int y, int g, QRgb bg, QRgb fg) {
        const auto& m = glyphs_.masks[static_cast<size_t>(g)];
        for (int yy = 0; yy < glyphs_.h; ++yy) {
            if (y + yy < 0 || y + yy >= img_.height())
                continue;
            auto* row = reinterpret_cast<QRgb*>(img_.scanLine(y + yy));
            for (int xx = 0; xx < glyphs_.w; ++xx)
                if (x + xx >= 0 && x + xx < img_.width() &&
                    m[static_cast<size_t>(yy) * static_cast<size_t>(glyphs_.w) +
                      static_cast<size_t>(xx)])
                    row[x + xx] = blend(bg, fg,
                                        m[static_cast<size_t>(yy) * static_cast<size_t>(glyphs_.w) +
                                          static_cast<size_t>(xx)]);
        }
    }
    // The label is seeded from the position, so a button at the same place gets the same words on
    // each run. Its box is 24 units high and centred: in a button of 32 it starts 4 units down,
    // with room for one line.
    void button(int x, int y, int w, int h, QRgb c) {
        fill(x, y, w, h, c);
        frame(x, y, w, h, blend(c, qRgb(0, 0, 0), 40));
        text(x + 4 * scale_, y + (h - 24 * scale_) / 2, w - 8 * scale_, 24 * scale_, c,
             qRgb(255, 255, 255), x ^ y, false);
    }

private:
    QImage& img_;
    // Must stay declared before glyphs_: members are initialised in declaration order, and the
    // glyph masks are built from this value.
    int scale_;
    Glyphs glyphs_;
};

// The border is made by filling a rectangle one unit larger on each side and painting over it.
// Only the 30 unit title bar is covered here; the rest stays border grey, so callers fill the area
// below the bar themselves.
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

// An IDE drawn with QPainter: menu and tool bars, a project tree, code with line numbers and
// syntax colours, a documentation panel in a serif face, a terminal and a status bar. Real
// glyphs, antialiased, on flat panels, as most screenshots are.
const char* const kCode[] = {
    "#include \"png/PngEncoder.h\"",
    "",
    "#include <algorithm>",
    "#include <cstdint>",
    "#include <vector>",
    "",
    "namespace karvo::png {",
    "namespace {",
    "",
    "// Rows are cut into bands that stay in the cache while they are compressed.",
    "constexpr std::size_t kBandBytes = 256 << 10;",
    "constexpr int kMaxThreads = 8;",
    "",
    "struct Band {",
    "    int firstRow = 0;",
    "    int endRow = 0;",
    "    std::vector<std::uint8_t> deflated;",
    "    std::uint32_t adler = 1;",
    "};",
    "",
    "bool hasTranslucentPixel(const QImage& image) {",
    "    for (int y = 0; y < image.height(); ++y) {",
    "        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));",
    "        QRgb all = 0xffffffff;",
    "        for (int x = 0; x < image.width(); ++x)",
    "            all &= pixels[x];",
    "        if (qAlpha(all) != 0xff)",
    "            return true;",
    "    }",
    "    return false;",
    "}",
    "",
    "QString screenshotFileName(const QDateTime& time) {",
    "    // Dots instead of colons: some file systems refuse them.",
    "    return QStringLiteral(\"Karvo %1 at %2.png\")",
    "        .arg(time.toString(QStringLiteral(\"yyyy-MM-dd\")),",
    "             time.toString(QStringLiteral(\"HH.mm.ss\")));",
    "}",
    "",
    "void SaveQueue::finish(Request& request, bool ok) {",
    "    if (!ok) {",
    "        printLine(QStringLiteral(\"Failed to save image\"));",
    "        emit failed(request.id);",
    "        return;",
    "    }",
    "    const QString name = uniqueName(request.folder, request.baseName);",
    "    if (name.isEmpty() || !request.file.rename(name)) {",
    "        request.file.remove();",
    "        emit failed(request.id);",
    "        return;",
    "    }",
    "    notifications_.show(tr(\"Screenshot Saved\"), QFileInfo(name).fileName());",
    "    pending_.erase(request.id);",
    "}",
    "",
    "} // namespace",
    "} // namespace karvo::png",
};

// One string without line breaks, because ide() lets Qt wrap it to the panel. It must stay longer
// than 200 characters, since sections start reading at offsets of up to 199.
const char* const kProse =
    "The clipboard holds the encoded bytes, so pasting twice does not encode twice. A copy "
    "of the whole display is offered as image/png only, at the monitor's full pixel "
    "resolution, with a resolution chunk that makes it paste at its on-screen size. Saved "
    "files take a stronger compression on a worker thread, after the toast has been shown. "
    "When a name is taken, a number in parentheses is added before the extension, and the "
    "file is written through a temporary file in the same folder, so that an interrupted "
    "write never leaves a truncated image behind.";

// Cycled to fill the terminal panel. A leading dollar sign marks a command, which ide() draws in
// another colour.
const char* const kTerminal[] = {
    "$ cmake --build build --target karvo",
    "[  4%] Building CXX object src/core/CMakeFiles/karvo_core.dir/Log.cpp.o",
    "[ 12%] Building CXX object src/png/CMakeFiles/karvo_png.dir/PngFilter.cpp.o",
    "[ 19%] Building CXX object src/png/CMakeFiles/karvo_png.dir/PngDeflate.cpp.o",
    "[ 27%] Building CXX object src/png/CMakeFiles/karvo_png.dir/PngEncoder.cpp.o",
    "[ 35%] Linking CXX static library src/png/libkarvo_png.a",
    "[ 42%] Building CXX object src/capture/CMakeFiles/karvo_capture.dir/ImageOutput.cpp.o",
    "[ 58%] Building CXX object src/editor/CMakeFiles/karvo_editor.dir/Toast.cpp.o",
    "[ 73%] Building CXX object src/app/CMakeFiles/karvo_app.dir/Application.cpp.o",
    "[100%] Linking CXX executable karvo",
    "$ ctest --test-dir build -R PngEncoder",
    "    Start 1: PngEncoder.OpaqueImagesRoundTripAsRgbAtEveryLevel",
    "1/3 Test #1: PngEncoder.OpaqueImagesRoundTripAsRgbAtEveryLevel ...   Passed    0.84 sec",
    "2/3 Test #2: PngEncoder.BytesDoNotDependOnTheThreadCount ..........   Passed    0.41 sec",
    "3/3 Test #3: PngEncoder.VectorFallbacksGiveTheSameBytes ...........   Passed    0.02 sec",
    "100% tests passed, 0 tests failed out of 3",
    "$ git status --short",
    " M src/png/PngEncoder.cpp",
    "?? notes.txt",
};

// Sizes are pixels before the painter's scaling, not points, so the layout does not depend on the
// screen's reported DPI. They are rounded to whole pixels and kept at 1 or more, as setPixelSize
// requires a positive value.
QFont uiFont(const char* family, double pixels, bool bold = false) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

// One line of code, coloured by token as an editor does.
void codeLine(QPainter& p, double x, double baseline, const QString& line) {
    static const QStringList keywords = {
        QStringLiteral("const"),     QStringLiteral("constexpr"), QStringLiteral("struct"),
        QStringLiteral("namespace"), QStringLiteral("return"),    QStringLiteral("for"),
        QStringLiteral("if"),        QStringLiteral("int"),       QStringLiteral("bool"),
        QStringLiteral("auto"),      QStringLiteral("void"),      QStringLiteral("false"),
        QStringLiteral("true"),      QStringLiteral("emit"),      QStringLiteral("#include")};
    // Measured from the painter's current font, so the caller must set the code font first. Other
    // metrics would leave gaps or overlaps between tokens.
    const QFontMetricsF metrics(p.font());
    if (line.trimmed().startsWith(QStringLiteral("//"))) {
        p.setPen(QColor(106, 115, 125));
        p.drawText(QPointF(x, baseline), line);
        return;
    }
    QString token;
    bool inString = false;
    // Draws the pending token and moves x past it. The colour follows from the first character or
    // the keyword list, with the quote tested first, so a string is never taken for anything else.
    // An empty token is ignored, which lets callers flush freely.
    auto flush = [&] {
        if (token.isEmpty())
            return;
        QColor colour(36, 41, 46);
        if (token.startsWith(u'"'))
            colour = QColor(3, 47, 98);
        else if (keywords.contains(token))
            colour = QColor(215, 58, 73);
        else if (token[0].isDigit())
            colour = QColor(0, 92, 197);
        else if (token[0].isUpper())
            colour = QColor(111, 66, 193);
        p.setPen(colour);
        p.drawText(QPointF(x, baseline), token);
        x += metrics.horizontalAdvance(token);
        token.clear();
    };
    for (const QChar c : line) {
        if (inString) {
            token += c;
            if (c == u'"') {
                flush();
                inString = false;
            }
        } else if (c == u'"') {
            flush();
            token += c;
            inString = true;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'#') {
            token += c;
        } else {
            // Flushed twice: first the word before this character, then the character itself, so
            // spaces and punctuation are tokens of their own and never join a word.
            flush();
            token += c;
            flush();
        }
    }
    // Draws what is left when the line ends in a word or inside an open string.
    flush();
}

// Shape and colour are chosen by different remainders, 4 and 6, so a combination comes back only
// after 12 kinds. Kind must not be negative, as it indexes the colour table.
void icon(QPainter& p, const QRectF& r, int kind) {
    static const QColor colours[] = {QColor(89, 168, 105),  QColor(219, 88, 96),
                                     QColor(56, 119, 214),  QColor(240, 167, 50),
                                     QColor(110, 110, 110), QColor(151, 118, 211)};
    const QColor colour = colours[kind % 6];
    p.setPen(QPen(colour, r.width() / 10));
    p.setBrush(Qt::NoBrush);
    switch (kind % 4) {
    case 0: {
        QPainterPath play;
        play.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.15);
        play.lineTo(r.right() - r.width() * 0.15, r.center().y());
        play.lineTo(r.left() + r.width() * 0.25, r.bottom() - r.height() * 0.15);
        play.closeSubpath();
        p.fillPath(play, colour);
        break;
    }
    case 1:
        p.drawEllipse(
            r.adjusted(r.width() * 0.15, r.height() * 0.15, -r.width() * 0.15, -r.height() * 0.15));
        break;
    case 2:
        p.drawRoundedRect(
            r.adjusted(r.width() * 0.1, r.height() * 0.2, -r.width() * 0.1, -r.height() * 0.2),
            r.width() / 8, r.width() / 8);
        p.drawLine(QPointF(r.left() + r.width() * 0.3, r.center().y()),
                   QPointF(r.right() - r.width() * 0.3, r.center().y()));
        break;
    default:
        p.drawLine(r.topLeft() + QPointF(r.width() * 0.2, r.height() * 0.2),
                   r.bottomRight() - QPointF(r.width() * 0.2, r.height() * 0.2));
        p.drawLine(r.topRight() + QPointF(-r.width() * 0.2, r.height() * 0.2),
                   r.bottomLeft() + QPointF(r.width() * 0.2, -r.height() * 0.2));
        break;
    }
}

QImage ide(int width, int height) {
    // The pixels start uninitialised; the white fill below covers the whole image before anything
    // else is drawn.
    QImage image(width, height, QImage::Format_RGB32);
    // The same threshold as in Painter. A 3840x2160 image is laid out as 1920x1080 points, so text
    // and icons have twice the pixels, as on a high-density display.
    const double s = width >= 3000 ? 2.0 : 1.0;
    const double w = width / s, h = height / s; // in points
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.scale(s, s);
    const QColor line(208, 208, 208);
    p.fillRect(QRectF(0, 0, w, h), QColor(255, 255, 255));

    // Menu bar and tool bar.
    p.fillRect(QRectF(0, 0, w, 26), QColor(240, 240, 240));
    p.setFont(uiFont("DejaVu Sans", 13));
    p.setPen(QColor(30, 30, 30));
    double x = 10;
    for (const char* item : {"File", "Edit", "View", "Navigate", "Code", "Refactor", "Build", "Run",
                             "Tools", "Git", "Window", "Help"}) {
        const QString text = QString::fromLatin1(item);
        p.drawText(QPointF(x, 18), text);
        x += QFontMetricsF(p.font()).horizontalAdvance(text) + 18;
    }
    p.fillRect(QRectF(0, 26, w, 36), QColor(247, 247, 247));
    p.fillRect(QRectF(0, 61, w, 1), line);
    for (int i = 0; i < 22; ++i) {
        // For example icon 5 is in group 1 and starts at 10 + 150 + 12 = 172.
        const int group = i / 5; // a wider gap after every five icons
        icon(p, QRectF(10 + i * 30 + group * 12, 33, 22, 22), i * 7 % 11);
    }
    p.setPen(line);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(w - 420, 32, 180, 24), 4, 4);
    p.drawRoundedRect(QRectF(w - 230, 32, 220, 24), 12, 12);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QPointF(w - 410, 49), QStringLiteral("Debug | x86_64-linux-gnu"));
    p.setPen(QColor(150, 150, 150));
    p.drawText(QPointF(w - 210, 49), QStringLiteral("Search everywhere"));

    // Project tree.
    const double treeW = 300, bottom = h - 24, termH = 300, rightW = w * 0.26;
    p.fillRect(QRectF(0, 62, treeW, bottom - 62), QColor(243, 243, 243));
    p.fillRect(QRectF(treeW - 1, 62, 1, bottom - 62), line);
    const char* const tree[] = {"karvo",
                                "bench",
                                "bench_png.cpp",
                                "bench_copy_outcome.cpp",
                                "src",
                                "app",
                                "capture",
                                "ImageOutput.cpp",
                                "ImageOutput.h",
                                "core",
                                "editor",
                                "png",
                                "PngDeflate.cpp",
                                "PngEncoder.cpp",
                                "PngFilter.cpp",
                                "platform",
                                "tests",
                                "unit",
                                "test_png_encoder.cpp",
                                "widget",
                                "CMakeLists.txt"};
    // Indentation level of the entry at the same index in tree. Both arrays have 21 entries, which
    // is the modulus used in the loop below.
    const int depth[] = {0, 1, 2, 2, 1, 2, 2, 3, 3, 2, 2, 2, 3, 3, 3, 2, 1, 2, 3, 2, 1};
    p.setFont(uiFont("DejaVu Sans", 13));
    // Both counters are doubles because they share one declaration; i is converted back for
    // indexing. At a height of 1080 points this gives 44 rows, so the 21 names are repeated.
    for (double y = 70, i = 0; y + 22 < bottom; y += 22, ++i) {
        const int k = static_cast<int>(i) % 21;
        const bool file = QByteArray(tree[k]).contains('.');
        // Index 13 is PngEncoder.cpp, the file shown in the active tab. The highlight is drawn
        // before the icon and the name so that it lies beneath them.
        if (k == 13)
            p.fillRect(QRectF(0, y, treeW - 1, 22), QColor(213, 225, 245));
        const double ix = 12 + depth[k] * 16;
        p.setPen(Qt::NoPen);
        p.setBrush(file ? QColor(88, 140, 210) : QColor(222, 180, 90));
        p.drawRoundedRect(QRectF(ix, y + 4, 14, 14), 2, 2);
        p.setPen(QColor(40, 40, 40));
        p.drawText(QPointF(ix + 20, y + 16), QString::fromLatin1(tree[k]));
    }

    // Editor: tabs, gutter, code.
    const double edX = treeW, edW = w - treeW - rightW, edBottom = bottom - termH;
    p.fillRect(QRectF(edX, 62, edW, 30), QColor(236, 236, 236));
    x = edX;
    for (const char* tab :
         {"PngEncoder.cpp", "PngFilter.cpp", "ImageOutput.cpp", "bench_png.cpp"}) {
        const QString text = QString::fromLatin1(tab);
        const double tw = QFontMetricsF(p.font()).horizontalAdvance(text) + 40;
        // Exact comparison works because x was assigned from edX just above and moves on after
        // each tab, so only the first one is drawn as active.
        if (x == edX) {
            p.fillRect(QRectF(x, 62, tw, 30), QColor(255, 255, 255));
            p.fillRect(QRectF(x, 62, tw, 2), QColor(0, 122, 204));
        }
        p.fillRect(QRectF(x + tw, 66, 1, 22), line);
        p.setPen(QColor(50, 50, 50));
        p.drawText(QPointF(x + 20, 82), text);
        x += tw;
    }
    p.fillRect(QRectF(edX, 92, 64, edBottom - 92), QColor(250, 250, 250));
    const QFont mono = uiFont("DejaVu Sans Mono", 14);
    int number = 1;
    for (double y = 96; y + 20 < edBottom; y += 20, ++number) {
        // Line numbers start at 1 and the array at 0; the modulo starts the listing again if the
        // panel is taller than the code.
        const QString code = QString::fromLatin1(kCode[(number - 1) % std::size(kCode)]);
        // The current line, matching the position in the status bar. It is filled first so that
        // the code is drawn on top of it.
        if (number == 23)
            p.fillRect(QRectF(edX + 64, y, edW - 64, 20), QColor(255, 251, 230));
        p.setFont(uiFont("DejaVu Sans Mono", 12));
        p.setPen(QColor(160, 160, 160));
        const QString digits = QString::number(number);
        // Subtracting the text width aligns the numbers on the right, 10 units before the edge of
        // the 64 unit gutter.
        p.drawText(QPointF(edX + 54 - QFontMetricsF(p.font()).horizontalAdvance(digits), y + 15),
                   digits);
        p.setFont(mono);
        codeLine(p, edX + 76, y + 15, code);
    }

    // Documentation panel: headings, wrapped prose, a list and a table.
    const double docX = w - rightW;
    p.fillRect(QRectF(docX, 62, 1, bottom - 62), line);
    p.fillRect(QRectF(docX + 1, 62, rightW - 1, bottom - 62), QColor(252, 252, 250));
    double y = 80;
    const QString prose = QString::fromLatin1(kProse);
    // Repeats sections until the panel is nearly full. Font size alternates between sections and
    // each starts 37 characters further into the prose, wrapping round at 200, so sections 0, 1
    // and 2 start at 0, 37 and 74 and their lines break differently.
    for (int section = 0; y < bottom - 120; ++section) {
        p.setPen(QColor(20, 20, 20));
        p.setFont(uiFont("DejaVu Serif", section == 0 ? 26 : 19, true));
        p.drawText(QPointF(docX + 24, y + 24),
                   section == 0 ? QStringLiteral("Image output")
                                : QStringLiteral("%1. Copies and saves").arg(section));
        y += section == 0 ? 44 : 34;
        p.setFont(uiFont("DejaVu Serif", section % 2 ? 14 : 16));
        p.setPen(QColor(50, 50, 50));
        const QRectF box(docX + 24, y, rightW - 48, bottom - y);
        // Receives the rectangle the wrapped text occupied. Its height depends on the font and the
        // panel width, so the next item can be placed only after drawing.
        QRectF used;
        p.drawText(box, Qt::TextWordWrap, prose.mid(section * 37 % 200), &used);
        y += used.height() + 14;
        if (section % 2 == 0) {
            p.setFont(uiFont("DejaVu Sans", 13));
            for (int row = 0; row < 4 && y < bottom - 30; ++row, y += 24) {
                p.fillRect(QRectF(docX + 24, y, rightW - 48, 24),
                           row == 0 ? QColor(234, 238, 243) : QColor(255, 255, 255));
                p.fillRect(QRectF(docX + 24, y + 23, rightW - 48, 1), line);
                p.setPen(QColor(40, 40, 40));
                // Each column is a third of the table. Body cells hold a number computed from row
                // and column: row 1, column 0 gives 2 * 1 * 36 = 72.
                for (int col = 0; col < 3; ++col)
                    p.drawText(QPointF(docX + 32 + col * (rightW - 48) / 3, y + 17),
                               row == 0 ? QStringList{QStringLiteral("Scale"),
                                                      QStringLiteral("Dots per inch"),
                                                      QStringLiteral("Example")}[col]
                                        : QStringLiteral("%1").arg((row + 1) * (col + 1) * 36));
            }
            y += 16;
        }
    }

    // Terminal.
    p.fillRect(QRectF(edX, edBottom, w - rightW - edX, termH), QColor(30, 30, 30));
    p.fillRect(QRectF(edX, edBottom, w - rightW - edX, 28), QColor(37, 37, 38));
    p.setFont(uiFont("DejaVu Sans", 12));
    p.setPen(QColor(200, 200, 200));
    p.drawText(QPointF(edX + 16, edBottom + 19),
               QStringLiteral("TERMINAL      PROBLEMS      OUTPUT"));
    p.setFont(uiFont("DejaVu Sans Mono", 13));
    int t = 0;
    for (double ty = edBottom + 36; ty + 18 < bottom; ty += 18, ++t) {
        const QString text = QString::fromLatin1(kTerminal[t % std::size(kTerminal)]);
        p.setPen(text.startsWith(u'$') ? QColor(78, 201, 176) : QColor(204, 204, 204));
        p.drawText(QPointF(edX + 16, ty + 13), text);
    }

    // Status bar.
    p.fillRect(QRectF(0, bottom, w, 24), QColor(0, 122, 204));
    p.setFont(uiFont("DejaVu Sans", 12));
    p.setPen(QColor(255, 255, 255));
    p.drawText(QPointF(12, bottom + 17), QStringLiteral("main    0 errors  3 warnings"));
    p.drawText(QPointF(w - 420, bottom + 17),
               QStringLiteral("Ln 23, Col 17    Spaces: 4    UTF-8    LF    C++"));
    // Painting is finished explicitly because the image is returned while the painter would still
    // be alive and attached to it.
    p.end();
    return image;
}

// Returns a finished opaque image. Every layout first covers the whole area, since a new QImage
// has undefined pixels, and then paints from back to front, so the order of the calls decides what
// stays visible.
QImage make(int width, int height, Content content) {
    if (content == Content::Ui)
        return ide(width, height);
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
        // The text starts at 28 * s and is height - 50 * s high, so it ends at height - 22 * s,
        // exactly where the status bar begins. The bar is filled afterwards and cuts off the side
        // panels that run below it.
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
        // Strip of eight thumbnails at a pitch of 70 units, starting 280 left of the middle. Each
        // has its own seed and therefore its own picture.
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
        // Three cards share the page width less its margins, with 10 units between them. At 1920
        // wide the page is 864, the pitch 824 / 3 = 274 and a card 264. The text area stops 60
        // units above the card's bottom, which leaves room for the button 44 units above it.
        for (int c = 0; c < 3; ++c) {
            const int cx = bx + 20 * s + c * (bw - 40 * s) / 3, cy = by + 100 * s + bh / 3;
            const int cw = (bw - 40 * s) / 3 - 10 * s, ch = bh / 3;
            p.fill(cx, cy, cw, ch, white);
            p.frame(cx, cy, cw, ch, qRgb(225, 225, 225));
            p.text(cx, cy + 8 * s, cw, ch - 60 * s, white, ink, 10 + c, false);
            p.button(cx + 10 * s, cy + ch - 44 * s, 100 * s, 32 * s, qRgb(0, 122, 255));
        }
        // Drawn last because it overlaps both windows: at 1920x1080 it covers x from 640 to 1120,
        // while the editor ends at 960 and the browser starts at 1008.
        const int dx = width / 3, dy = height * 2 / 3, dw = width / 4, dh = height / 5;
        window(p, dx, dy, dw, dh);
        p.fill(dx, dy + 30 * s, dw, dh - 30 * s, qRgb(236, 236, 236));
        p.text(dx + 20 * s, dy + 44 * s, dw - 40 * s, dh / 2 - 30 * s, qRgb(236, 236, 236), ink, 13,
               false);
        p.button(dx + dw - 230 * s, dy + dh - 46 * s, 100 * s, 32 * s, qRgb(200, 200, 200));
        p.button(dx + dw - 120 * s, dy + dh - 46 * s, 100 * s, 32 * s, qRgb(0, 122, 255));
        break;
    }
    case Content::Ui:
        break;
    }
    return img;
}

// Encodes in memory with the writer's default settings, so the comparison is with what Qt does
// when no compression is asked for. The buffer writes straight into bytes, which therefore has to
// be declared before it.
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
    // Size of Qt's PNG in bytes; 0 means not measured yet.
    qsizetype qtSize = 0;
};

// Generated once per size and content; Qt's size is taken on first use.
Sample& sample(int width, int height, Content content) {
    // Lives until the program ends, so every size and content used keeps its image in memory,
    // about 59 MB for one of 5120x2880. References handed out stay valid, since inserting into a
    // std::map does not move its elements.
    static std::map<std::tuple<int, int, int>, Sample> samples;
    Sample& s = samples[{width, height, static_cast<int>(content)}];
    // The lookup above inserts an empty entry for a new key, and its null image marks it as not
    // yet drawn.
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
    case Content::Ui:
        return "ui";
    }
    return "";
}

void karvoPng(benchmark::State& state, int width, int height, Content content, int level) {
    // Fetched before the timing loop, so neither drawing the image nor Qt's encoding for the ratio
    // is counted in the measured time.
    Sample& s = sample(width, height, content);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray png = karvo::png::encode(s.image, {2.0, level, 0});
        size = png.size();
        // Keeps the compiler from dropping an encoding whose result is otherwise hardly used.
        benchmark::DoNotOptimize(png.constData());
    }
    state.counters["bytes"] = static_cast<double>(size);
    // 100 means as large as Qt's file and 50 half as large; lower is better.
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

// Registers three benchmarks for each size and content, 36 in all, with names like
// Karvo/1920x1080/text that can be selected with the library's filter option.
void registerAll() {
    const std::pair<int, int> sizes[] = {{1920, 1080}, {3840, 2160}, {5120, 2880}};
    for (auto [w, h] : sizes)
        for (Content c : {Content::Text, Content::Photo, Content::Mixed, Content::Ui}) {
            const std::string suffix = std::to_string(w) + "x" + std::to_string(h) + "/" + name(c);
            // Level 1 repeats for at least a second, while the other two run a fixed two
            // iterations. Real time is used because CPU time is by default counted for the main
            // thread alone and would miss work done on other threads.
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

// Text needs fonts, and fonts need an application.
int main(int argc, char** argv) {
    // Lets the benchmark run without a display but keeps a platform the user has chosen. It has to
    // be set before the application object is created, which is when Qt loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must stay alive during the runs, because images are drawn on first use inside the
    // benchmarks. It also removes Qt's own options from argc and argv before the benchmark library
    // parses the rest.
    QGuiApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    // Arguments that neither Qt nor the benchmark library consumed end the program with status 1
    // before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
