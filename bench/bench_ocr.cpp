// SPDX-License-Identifier: GPL-3.0-or-later
// Text recognition quality and speed on screen-like layouts of real Debian text (the files in
// ocr-corpus/, taken from this system's documentation, a man page, a C header, a changelog and
// the package list). Every image is rendered here with Qt in DejaVu fonts, so the ground truth
// (each word and where it is, in reading order) comes from the layout itself.
//
//   taskset -c 0,1 build/bench/bench_ocr [--write DIR] [--only TEXT] [--no-plain] [--speed]
//
// Every screen comes with a crop of 300×120 points from it (a few words, as a user selects
// them; the words the crop's edge would cut are painted out). Prints, per category, word error
// rate against the reading-order text (what a text capture copies), order-free word recall and
// precision, and seconds per image, wall clock and CPU, for Karvo's recognizer and for plain
// Tesseract on the same images; then the time for a text-filled 1920×1080 and a 900×500
// region, and the peak resident memory. --only keeps the images whose name contains TEXT and
// skips the timed regions, --no-plain leaves plain Tesseract out, --show prints each image's
// truth and what Karvo read, --speed times the two regions only.

#include "app/EngineThreads.h"
#include "capture/ImageOutput.h"
#include "platform/Scheduler.h"
#include "text/EngineOCRService.h"
#include "text/WordSearch.h"
#include "text/tesseract/TesseractEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <map>
#include <vector>

using namespace karvo;

namespace {

// One test image with its ground truth. truth and boxes run in parallel: entry i of one belongs to
// entry i of the other, so they must be appended to together, as flow and cropOf do. Box
// coordinates are points from the image's top left corner, not pixels.
struct Sample {
    QString name;
    // Axis name to value, for instance layout to terminal. There is also a size axis, either
    // screen or crop. main keeps one score pair per axis and value, so a new key here appears in
    // the report without further changes.
    std::map<QString, QString> category; // layout, theme, scale, font
    QImage image;
    QStringList truth;   // words in reading order
    QList<QRectF> boxes; // where each of them lies, in points
};

// Returns the trimmed, non-blank lines of one corpus file. A file that cannot be opened ends the
// program, because a missing text would otherwise give blank images and meaningless scores.
QStringList corpusLines(const QString& file) {
    QFile f(QStringLiteral(KARVO_OCR_CORPUS) + u'/' + file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString& l : lines)
        l = l.replace(u'\t', QStringLiteral("    ")).trimmed();
    // A null QString compares equal to an empty one, so this removes every blank line. It has to
    // follow the trimming, which turns lines of pure whitespace into empty ones.
    lines.removeAll(QString());
    return lines;
}

// panel is the ground of the line number gutter, the settings sidebar and the table header, with
// panelInk for text in the last two. dim colours the line numbers.
struct Theme {
    QColor paper, ink, panel, panelInk, dim;
};
const Theme kLight{QColor(255, 255, 255), QColor(32, 32, 32), QColor(240, 240, 242),
                   QColor(40, 40, 40), QColor(120, 120, 120)};
const Theme kDark{QColor(30, 30, 30), QColor(220, 220, 220), QColor(45, 45, 48),
                  QColor(210, 210, 210), QColor(140, 140, 140)};

// The size is in the painter's logical units. On an image with a device pixel ratio of 2, a 13
// pixel font is therefore drawn 26 device pixels high.
QFont fontOf(const QString& family, int px) {
    QFont f(family);
    f.setPixelSize(px);
    return f;
}

// Draws words left to right from (x, baseline), wrapping within `width`; appends them to the
// sample's truth. Returns the baseline after the last line.
double flow(QPainter& p, const QFont& font, const QStringList& words, double x, double baseline,
            double width, double lineHeight, double bottom, Sample& sample) {
    // The metrics take no scale, so words wrap at the same places and get the same boxes in points
    // whether the image is made at scale 1 or 2.
    const QFontMetricsF m(font);
    p.setFont(font);
    const double space = m.horizontalAdvance(u' ');
    double cx = x;
    for (const QString& w : words) {
        const double adv = m.horizontalAdvance(w);
        // The first word of a row is never wrapped, so a word wider than the whole column is drawn
        // where it stands instead of leaving an empty row above it.
        if (cx > x && cx + adv > x + width) {
            cx = x;
            baseline += lineHeight;
        }
        // This check comes before the drawing and the bookkeeping: a word that would reach below
        // bottom is neither painted nor expected, and all words after it are dropped too.
        if (baseline + m.descent() > bottom)
            return baseline;
        p.drawText(QPointF(cx, baseline), w);
        sample.truth.append(w);
        // The box spans the full ascent and descent of the font, not the ink of this word, so all
        // words on a row have the same top and height. cropOf relies on that top to find a row.
        sample.boxes.append(QRectF(cx, baseline - m.ascent(), adv, m.ascent() + m.descent()));
        cx += adv + space;
    }
    return baseline + lineHeight;
}

// Line breaks of the file are forgotten here, so the document layout wraps the text as one
// continuous paragraph.
QStringList wordsOf(const QStringList& lines) {
    QStringList out;
    for (const QString& l : lines)
        out.append(l.split(u' ', Qt::SkipEmptyParts));
    return out;
}

Sample render(const QString& layout, const QString& themeName, const QString& fontClass,
              double scale, QSize size) {
    const Theme& t = themeName == u"dark" ? kDark : kLight;
    const QString family = fontClass == u"mono"    ? QStringLiteral("DejaVu Sans Mono")
                           : fontClass == u"serif" ? QStringLiteral("DejaVu Serif")
                                                   : QStringLiteral("DejaVu Sans");
    Sample s;
    s.name = layout + u'-' + themeName + u'-' + fontClass + u'-' + QString::number(scale);
    s.category = {{QStringLiteral("layout"), layout},
                  {QStringLiteral("size"), QStringLiteral("screen")},
                  {QStringLiteral("theme"), themeName},
                  {QStringLiteral("font"), fontClass},
                  {QStringLiteral("scale"), QString::number(scale)}};
    s.image = QImage((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
    s.image.setDevicePixelRatio(scale);
    s.image.fill(t.paper);
    QPainter p(&s.image);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = size.width(), h = size.height();
    if (layout == u"document") {
        p.setPen(t.ink);
        // The text again from the start where a large region would run out of it.
        QStringList words = wordsOf(corpusLines(QStringLiteral("gpl3.txt")));
        while (words.size() < 4000)
            words += words;
        flow(p, fontOf(family, 15), words, 40, 40, w - 80, 22, h - 20, s);
    } else if (layout == u"terminal") {
        p.setPen(t.ink);
        const QFont f = fontOf(QStringLiteral("DejaVu Sans Mono"), 13);
        double y = 24;
        for (const QString& line : corpusLines(QStringLiteral("ls.1.txt"))) {
            if (y > h - 10)
                break;
            flow(p, f, line.split(u' ', Qt::SkipEmptyParts), 12, y, w - 24, 18, h - 6, s);
            y += 18 * std::max(1.0, std::ceil(QFontMetricsF(f).horizontalAdvance(line) / (w - 24)));
        }
    } else if (layout == u"ide") {
        const QFont f = fontOf(QStringLiteral("DejaVu Sans Mono"), 13);
        p.fillRect(QRectF(0, 0, 48, h), t.panel);
        double y = 22;
        int number = 1;
        for (const QString& line : corpusLines(QStringLiteral("stdio.h.txt"))) {
            if (y > h - 8)
                break;
            p.setPen(t.dim);
            flow(p, f, {QString::number(number++)}, 8, y, 36, 18, h, s);
            p.setPen(t.ink);
            flow(p, f, line.split(u' ', Qt::SkipEmptyParts), 60, y, 4000, 18, h, s);
            y += 18;
        }
    } else if (layout == u"settings") {
        // A dark sidebar beside the page, whatever the theme: read as a block of its own.
        p.fillRect(QRectF(0, 0, 200, h), kDark.panel);
        p.setPen(kDark.panelInk);
        const QFont f = fontOf(family, 14);
        const QStringList packages = corpusLines(QStringLiteral("packages.txt"));
        double y = 36;
        for (int i = 0; i < 12 && y < h - 10; ++i, y += 30)
            flow(p, f, {packages[i].section(u' ', 0, 0)}, 20, y, 170, 30, h, s);
        p.setPen(t.ink);
        const QStringList log = corpusLines(QStringLiteral("bash.changelog.txt"));
        y = 40;
        for (const QString& line : log) {
            if (y > h - 20)
                break;
            y = flow(p, f, line.split(u' ', Qt::SkipEmptyParts), 230, y, w - 260, 22, h - 10, s) +
                6;
        }
    } else if (layout == u"table") {
        const QFont f = fontOf(family, 13);
        p.fillRect(QRectF(0, 0, w, 30), t.panel);
        p.setPen(t.panelInk);
        const double cols[] = {16, 0.5 * w, 0.8 * w};
        const QStringList heads{QStringLiteral("Package"), QStringLiteral("Version"),
                                QStringLiteral("Size")};
        for (int c = 0; c < 3; ++c)
            flow(p, f, {heads[c]}, cols[c], 20, 4000, 20, h, s);
        p.setPen(t.ink);
        double y = 52;
        for (const QString& row : corpusLines(QStringLiteral("packages.txt"))) {
            if (y > h - 8)
                break;
            const QStringList cells = row.split(u' ');
            for (int c = 0; c < 3 && c < cells.size(); ++c)
                flow(p, f, {cells[c]}, cols[c], y, 4000, 22, h, s);
            y += 22;
        }
    }
    return s;
}

// 300×120 points of `s` from the start of the row at about a third of its height, as a user
// selects a few words: the words the edge would cut are painted over with the background.
Sample cropOf(const Sample& s) {
    // In points. The page must be at least this large, since the clamps below need an upper limit
    // that is not under 0.
    const QSizeF size(300, 120);
    const QSizeF page = QSizeF(s.image.size()) / s.image.devicePixelRatio();
    // Takes the first word in reading order whose top is at or below a third of the page, 180
    // points on a page 540 high. If there is none, the last word is used.
    qsizetype first = 0;
    while (first + 1 < s.boxes.size() && s.boxes[first].top() < page.height() / 3)
        ++first;
    const QRectF& at = s.boxes.value(first);
    // Leaves 10 points of margin left of and above the word, then shifts the area back inside the
    // page. With a page 960 wide, the left edge never exceeds 660.
    const QRectF area(std::clamp(at.left() - 10, 0.0, page.width() - size.width()),
                      std::clamp(at.top() - 10, 0.0, page.height() - size.height()), size.width(),
                      size.height());
    const double scale = s.image.devicePixelRatio();
    Sample c;
    c.name = s.name + QStringLiteral("-crop");
    c.category = s.category;
    c.category[QStringLiteral("size")] = QStringLiteral("crop");
    QImage full = s.image;
    // With a ratio of 1 the painter works in raw pixels, hence the multiplications by scale below.
    // Painting detaches this copy, so the image of the source sample stays as it was.
    full.setDevicePixelRatio(1);
    QPainter p(&full);
    for (qsizetype i = 0; i < s.boxes.size(); ++i) {
        const QRectF& box = s.boxes[i];
        // Words wholly inside keep their order and get boxes relative to the crop. Words wholly
        // outside match neither branch and are left out.
        if (area.contains(box)) {
            c.truth.append(s.truth[i]);
            c.boxes.append(box.translated(-area.topLeft()));
        } else if (area.intersects(box)) {
            const QRectF pixels(box.topLeft() * scale, box.size() * scale);
            // Samples the pixel just left of the word's top left corner, which shows the local
            // ground, be it paper or panel. A box starting at 40 points at scale 2 starts at pixel
            // 80, so pixel 79 is read. The fill reaches one pixel beyond the box to cover
            // antialiased edges.
            const QPoint corner = pixels.topLeft().toPoint() - QPoint(1, 0);
            p.fillRect(pixels.adjusted(-1, -1, 1, 1),
                       full.pixelColor(corner.x() < 0 ? 0 : corner.x(), corner.y()));
        }
    }
    p.end();
    c.image = full.copy(QRectF(area.topLeft() * scale, area.size() * scale).toRect());
    c.image.setDevicePixelRatio(scale);
    return c;
}

// Seven screens for each of the four pairs of scale and theme make 28, and a crop of each brings
// the total to 56 samples.
std::vector<Sample> corpus() {
    std::vector<Sample> out;
    const QSize region(960, 540);
    for (const double scale : {1.0, 2.0}) {
        for (const char* theme : {"light", "dark"}) {
            const QString th = QString::fromLatin1(theme);
            for (const char* font : {"sans", "serif", "mono"})
                out.push_back(render(QStringLiteral("document"), th, QString::fromLatin1(font),
                                     scale, region));
            out.push_back(
                render(QStringLiteral("terminal"), th, QStringLiteral("mono"), scale, region));
            out.push_back(render(QStringLiteral("ide"), th, QStringLiteral("mono"), scale, region));
            out.push_back(
                render(QStringLiteral("settings"), th, QStringLiteral("sans"), scale, region));
            out.push_back(
                render(QStringLiteral("table"), th, QStringLiteral("sans"), scale, region));
        }
    }
    // The count is taken before the loop, as out grows inside it and crops must not be cropped
    // again.
    const size_t screens = out.size();
    for (size_t i = 0; i < screens; ++i)
        out.push_back(cropOf(out[i]));
    return out;
}

// Levenshtein distance over whole words: the fewest insertions, deletions and substitutions that
// turn a into b. Only two rows of the table are kept. "the quick fox" against "the fox" gives 1,
// and an empty a gives the length of b.
int editDistance(const QStringList& a, const QStringList& b) {
    std::vector<int> prev(static_cast<size_t>(b.size()) + 1), cur(prev.size());
    for (size_t j = 0; j < prev.size(); ++j)
        prev[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        cur[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // prev holds the row for one word fewer of a. Its entry j - 1 leads to a match or
            // substitution, its entry j to a deletion, and cur at j - 1 to an insertion.
            const int sub = prev[static_cast<size_t>(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            cur[static_cast<size_t>(j)] = std::min(
                {sub, prev[static_cast<size_t>(j)] + 1, cur[static_cast<size_t>(j - 1)] + 1});
        }
        // After the swap the finished row is in prev, which is why the result is read from there.
        std::swap(prev, cur);
    }
    return prev.back();
}

// Holds sums, and print divides them, so long images weigh more than short ones. 5 errors in 10
// words and 5 in 90 give a rate of 0.10, not the mean of the two rates.
struct Score {
    double errors = 0, refWords = 0, matched = 0, hypWords = 0, seconds = 0, cpu = 0;
    int images = 0;
    void add(const QStringList& ref, const QStringList& hyp, double s, double c) {
        errors += editDistance(ref, hyp);
        refWords += static_cast<double>(ref.size());
        hypWords += static_cast<double>(hyp.size());
        std::map<QString, int> bag;
        for (const QString& w : ref)
            ++bag[w];
        // Each word of the reference can be matched as often as it occurs there. For reference "a
        // a b" and reading "a b b", one a and one b match, so recall and precision are both 2/3.
        // Extra words push their count below zero and do not match.
        for (const QString& w : hyp)
            if (bag[w]-- > 0)
                ++matched;
        seconds += s;
        cpu += c;
        ++images;
    }
    // Prints nothing without images, which silences the plain rows under --no-plain. The error
    // rate can exceed 1 when many words are inserted.
    void print(const char* label) const {
        if (images == 0)
            return;
        std::printf(
            "  %-8s WER %.3f  recall %.3f  precision %.3f  %.2f s/image  %.2f s CPU/image\n", label,
            errors / std::max(1.0, refWords), matched / std::max(1.0, refWords),
            matched / std::max(1.0, hypWords), seconds / images, cpu / images);
    }
};

// Both recognizers pass through this function, so they are compared on the same kind of joined
// text and split at any whitespace.
QStringList tokens(const TextRegions& words) {
    return clipboardText(words).split(QRegularExpression(QStringLiteral("\\s+")),
                                      Qt::SkipEmptyParts);
}

// CPU seconds of the whole process: on a loaded machine the wall clock also counts the
// other programs' turns on our cores.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports ru_maxrss in kilobytes. It is a high-water mark for the process, so it
    // includes the benchmark's own images.
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    restartWithOneEngineThread(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype writeAt = args.indexOf(QStringLiteral("--write"));
    const QString writeDir =
        writeAt > 0 && writeAt + 1 < args.size() ? args[writeAt + 1] : QString();
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 && onlyAt + 1 < args.size() ? args[onlyAt + 1] : QString();
    const bool withPlain = !args.contains(QStringLiteral("--no-plain"));
    const bool show = args.contains(QStringLiteral("--show"));
    const bool speedOnly = args.contains(QStringLiteral("--speed"));

    EngineOCRService karvoOcr(tesseractEngineFactory(QLocale(QStringLiteral("en_US"))),
                              systemScheduler());
    TesseractEngine plain(QStringLiteral("eng"), QString());
    // Warm both up: model loading is not recognition.
    QImage warm(200, 60, QImage::Format_RGB32);
    warm.fill(Qt::white);
    karvoOcr.recognizeText(warm).waitForFinished();
    plain.recognize(warm);

    std::map<QString, std::map<QString, std::pair<Score, Score>>> byCategory;
    std::pair<Score, Score> total;
    for (const Sample& s : speedOnly ? std::vector<Sample>() : corpus()) {
        if (!s.name.contains(only))
            continue;
        if (!writeDir.isEmpty()) {
            QDir().mkpath(writeDir);
            s.image.save(writeDir + u'/' + s.name + QStringLiteral(".png"));
            QFile f(writeDir + u'/' + s.name + QStringLiteral(".txt"));
            if (f.open(QIODevice::WriteOnly))
                f.write(s.truth.join(u' ').toUtf8());
        }
        QElapsedTimer t;
        t.start();
        double cpu = cpuSeconds();
        QFuture<TextRegions> f = karvoOcr.recognizeText(s.image);
        f.waitForFinished();
        const double ours = static_cast<double>(t.nsecsElapsed()) / 1e9;
        const double oursCpu = cpuSeconds() - cpu;
        const QStringList oursWords = tokens(f.result());
        double theirs = 0;
        double theirsCpu = 0;
        QStringList plainWords;
        if (withPlain) {
            t.restart();
            cpu = cpuSeconds();
            const EngineResult raw = plain.recognize(s.image);
            theirs = static_cast<double>(t.nsecsElapsed()) / 1e9;
            theirsCpu = cpuSeconds() - cpu;
            plainWords = tokens(wordsOfLines(raw.lines));
        }
        const auto addTo = [&](std::pair<Score, Score>& pair) {
            pair.first.add(s.truth, oursWords, ours, oursCpu);
            if (withPlain)
                pair.second.add(s.truth, plainWords, theirs, theirsCpu);
        };
        for (const auto& [axis, value] : s.category)
            addTo(byCategory[axis][value]);
        addTo(total);
        const double words = std::max(1.0, static_cast<double>(s.truth.size()));
        std::printf("%-36s karvo WER %.3f", qPrintable(s.name),
                    editDistance(s.truth, oursWords) / words);
        if (withPlain)
            std::printf("  plain WER %.3f", editDistance(s.truth, plainWords) / words);
        std::printf("  %.2f s\n", ours);
        if (show)
            std::printf("  truth: %s\n  karvo: %s\n", qPrintable(s.truth.join(u' ')),
                        qPrintable(oursWords.join(u' ')));
        std::fflush(stdout);
    }
    std::printf("\nall %d images\n", total.first.images);
    total.first.print("karvo");
    total.second.print("plain");
    for (const auto& [axis, values] : byCategory) {
        for (const auto& [value, pair] : values) {
            std::printf("%s=%s\n", qPrintable(axis), qPrintable(value));
            pair.first.print("karvo");
            pair.second.print("plain");
        }
    }
    // Speed on text-filled regions of the sizes users select.
    for (const QSize size : {QSize(1920, 1080), QSize(900, 500)}) {
        if (!only.isEmpty())
            break;
        const Sample s = render(QStringLiteral("document"), QStringLiteral("light"),
                                QStringLiteral("sans"), 1.0, size);
        double best = 1e9;
        double bestCpu = 1e9;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu = cpuSeconds();
            karvoOcr.recognizeText(s.image).waitForFinished();
            best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e9);
            bestCpu = std::min(bestCpu, cpuSeconds() - cpu);
        }
        std::printf("%dx%d text-filled (%lld words): %.2f s, %.2f s CPU (best of 3)", size.width(),
                    size.height(), static_cast<long long>(s.truth.size()), best, bestCpu);
        if (withPlain) {
            QElapsedTimer t;
            t.start();
            const double cpu = cpuSeconds();
            plain.recognize(s.image);
            std::printf("; plain %.2f s, %.2f s CPU", static_cast<double>(t.nsecsElapsed()) / 1e9,
                        cpuSeconds() - cpu);
        }
        std::printf("\n");
    }
    std::printf("peak RSS %.0f MB\n", peakMegabytes());
    return 0;
}
