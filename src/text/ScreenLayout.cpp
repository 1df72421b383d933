// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ScreenLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace karvo {
namespace {

// Backgrounds further apart than this are different panels: a dark theme's sidebar is often
// only a few levels lighter than its page.
constexpr int kPanelContrast = 10;
// Narrower runs are text or rules inside a panel, not a panel.
constexpr int kMinBlockWidth = 40;

// The most common level of the column: panels are flat, text covers little of a column.
int columnBackground(const QImage& gray, int x) {
    std::array<int, 256> levels{};
    for (int y = 0; y < gray.height(); ++y)
        ++levels[gray.constScanLine(y)[x]];
    return static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
}

// How far from its block's background a pixel must be to count as ink; anti-aliased edges and
// dimmed labels are well above it, the shading of a panel below.
constexpr int kInkContrast = 48;
// Gaps wider than this many row heights cut a row into pieces; a word space is about a third.
constexpr double kPieceGap = 1.5;
// Runs of ink rows taller than this many median rows are not one line; where a block has
// few rows, the median is at most that of large text.
constexpr double kTallRun = 2.5;
constexpr int kLargeRun = 32;

bool isInk(uchar level, int background) {
    return std::abs(static_cast<int>(level) - background) > kInkContrast;
}

struct Span {
    int from, to; // [from, to)
    int size() const { return to - from; }
};

// Runs of true in `marks`, offset by `origin`.
std::vector<Span> runsOf(const std::vector<bool>& marks, int origin) {
    std::vector<Span> runs;
    for (int i = 0; i < static_cast<int>(marks.size()); ++i) {
        if (!marks[static_cast<size_t>(i)])
            continue;
        if (!runs.empty() && runs.back().to == origin + i)
            ++runs.back().to;
        else
            runs.push_back({origin + i, origin + i + 1});
    }
    return runs;
}

int medianOf(std::vector<int> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

// The pieces of one row: its ink columns, cut at wide gaps.
QList<QRect> piecesOf(const QImage& gray, const QRect& block, const Span& rows, int background) {
    std::vector<bool> ink(static_cast<size_t>(block.width()), false);
    for (int y = rows.from; y < rows.to; ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = block.left(); x <= block.right(); ++x)
            if (isInk(line[x], background))
                ink[static_cast<size_t>(x - block.left())] = true;
    }
    const double gap = kPieceGap * rows.size();
    QList<QRect> pieces;
    for (const Span& s : runsOf(ink, block.left())) {
        if (!pieces.isEmpty() && s.from - pieces.back().right() - 1 < gap)
            pieces.back().setRight(s.to - 1);
        else
            pieces.append(QRect(s.from, rows.from, s.size(), rows.size()));
    }
    return pieces;
}

bool sameRow(const QRect& a, const QRect& b) {
    const double centres = std::abs((a.top() + a.bottom()) - (b.top() + b.bottom())) / 2.0;
    return centres <= 0.25 * std::min(a.height(), b.height());
}

// Whether two blocks side by side are one table: most rows of the one with fewer have a
// partner at the same height in the other.
bool rowsLineUp(const QList<TextRow>& a, const QList<TextRow>& b) {
    const QList<TextRow>& fewer = a.size() <= b.size() ? a : b;
    const QList<TextRow>& more = a.size() <= b.size() ? b : a;
    int matched = 0;
    for (const TextRow& r : fewer) {
        if (r.needsLayout)
            continue;
        matched += std::any_of(more.begin(), more.end(), [&r](const TextRow& q) {
            return !q.needsLayout && sameRow(r.rect, q.rect);
        });
    }
    return matched >= 2 && matched >= 0.8 * static_cast<double>(fewer.size());
}

void joinRows(TextBlock& into, const TextBlock& next) {
    QList<TextRow> rows = into.rows + next.rows;
    std::stable_sort(rows.begin(), rows.end(), [](const TextRow& a, const TextRow& b) {
        return a.rect.top() < b.rect.top();
    });
    QList<TextRow> joined;
    for (TextRow& r : rows) {
        auto partner = std::find_if(joined.begin(), joined.end(), [&r](const TextRow& q) {
            return !q.needsLayout && !r.needsLayout && sameRow(q.rect, r.rect);
        });
        if (partner == joined.end()) {
            joined.append(std::move(r));
            continue;
        }
        partner->rect = partner->rect.united(r.rect);
        partner->pieces.append(r.pieces);
        std::stable_sort(partner->pieces.begin(), partner->pieces.end(),
                         [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    }
    into.rect = into.rect.united(next.rect);
    into.rows = std::move(joined);
}

QRectF lineBox(const EngineLine& line) {
    QRectF box;
    for (const QRectF& unit : line.unitBoxes)
        if (!unit.isNull())
            box = box.isNull() ? unit : box.united(unit);
    return box;
}

} // namespace

QList<QRect> backgroundBlocks(const QImage& gray) {
    const int w = gray.width();
    const int h = gray.height();
    if (w == 0 || h == 0)
        return {};
    std::vector<int> level(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        level[static_cast<size_t>(x)] = columnBackground(gray, x);
    struct Run {
        int from, to, level;
    };
    std::vector<Run> runs;
    for (int x = 0; x < w; ++x) {
        const int l = level[static_cast<size_t>(x)];
        if (!runs.empty() && std::abs(runs.back().level - l) <= kPanelContrast) {
            runs.back().to = x + 1;
            continue;
        }
        runs.push_back({x, x + 1, l});
    }
    // Thin runs join the run before them (or after, at the left edge).
    std::vector<Run> blocks;
    for (const Run& r : runs) {
        if (!blocks.empty() && (r.to - r.from < kMinBlockWidth ||
                                std::abs(blocks.back().level - r.level) <= kPanelContrast)) {
            blocks.back().to = r.to;
            continue;
        }
        if (!blocks.empty() && blocks.back().to - blocks.back().from < kMinBlockWidth) {
            blocks.back().to = r.to;
            blocks.back().level = r.level;
            continue;
        }
        blocks.push_back(r);
    }
    QList<QRect> out;
    for (const Run& b : blocks)
        out.append(QRect(b.from, 0, b.to - b.from, h));
    return out;
}

int backgroundLevel(const QImage& gray, const QRect& rect) {
    std::array<int, 256> levels{};
    const QRect r = rect.intersected(gray.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            ++levels[line[x]];
    }
    return static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
}

QList<TextRow> textRows(const QImage& gray, const QRect& block, int background) {
    std::vector<bool> inked(static_cast<size_t>(block.height()), false);
    for (int y = block.top(); y <= block.bottom(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = block.left(); x <= block.right(); ++x) {
            if (isInk(line[x], background)) {
                inked[static_cast<size_t>(y - block.top())] = true;
                break;
            }
        }
    }
    std::vector<Span> runs = runsOf(inked, block.top());
    std::vector<int> heights;
    for (const Span& r : runs)
        if (r.size() >= 3)
            heights.push_back(r.size());
    const int median = medianOf(heights);
    // A run much lower than a line (the dots of a row of i, an underline) belongs to the line
    // right beside it; left alone, it is a rule or a speck and not text.
    std::vector<Span> lines;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Span& r = runs[i];
        if (r.size() >= 0.4 * median) {
            lines.push_back(r);
            continue;
        }
        const double near = std::max(2.0, 0.3 * median);
        if (!lines.empty() && r.from - lines.back().to <= near) {
            lines.back().to = r.to;
        } else if (i + 1 < runs.size() && runs[i + 1].from - r.to <= near) {
            runs[i + 1].from = r.from;
        }
    }
    QList<TextRow> rows;
    for (const Span& l : lines) {
        QList<QRect> pieces = piecesOf(gray, block, l, background);
        if (pieces.isEmpty())
            continue;
        TextRow row;
        for (const QRect& p : pieces)
            row.rect = row.rect.united(p);
        row.needsLayout = l.size() > kTallRun * std::min(median, kLargeRun);
        if (row.needsLayout)
            row.pieces = {row.rect};
        else
            row.pieces = std::move(pieces);
        rows.append(std::move(row));
    }
    return rows;
}

int medianLineHeight(const TextBlock& block) {
    std::vector<int> heights;
    for (const TextRow& r : block.rows)
        if (!r.needsLayout)
            heights.push_back(r.rect.height());
    return medianOf(std::move(heights));
}

QList<TextBlock> textBlocks(const QImage& gray) {
    QList<TextBlock> out;
    for (const QRect& b : backgroundBlocks(gray)) {
        TextBlock block{b, textRows(gray, b, backgroundLevel(gray, b))};
        if (!out.isEmpty() && rowsLineUp(out.back().rows, block.rows))
            joinRows(out.back(), block);
        else
            out.append(std::move(block));
    }
    return out;
}

QList<EngineLine> rowsInReadingOrder(QList<EngineLine> lines) {
    struct Placed {
        EngineLine line;
        QRectF box;
    };
    std::vector<Placed> placed;
    std::vector<double> heights;
    for (EngineLine& l : lines) {
        const QRectF box = lineBox(l);
        if (box.isNull())
            continue;
        heights.push_back(box.height());
        placed.push_back({std::move(l), box});
    }
    if (placed.empty())
        return {};
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2),
                     heights.end());
    const double tolerance = heights[heights.size() / 2] * 0.5;
    // Top first (y grows upwards).
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.box.center().y() > b.box.center().y();
    });
    QList<EngineLine> rows;
    size_t i = 0;
    while (i < placed.size()) {
        const double reference = placed[i].box.center().y();
        size_t end = i + 1;
        while (end < placed.size() &&
               std::abs(placed[end].box.center().y() - reference) <= tolerance)
            ++end;
        std::stable_sort(placed.begin() + static_cast<long>(i),
                         placed.begin() + static_cast<long>(end),
                         [](const Placed& a, const Placed& b) { return a.box.x() < b.box.x(); });
        QList<EngineLine> pieces;
        for (size_t k = i; k < end; ++k)
            pieces.append(std::move(placed[k].line));
        EngineLine row = oneRow(std::move(pieces));
        rows.append(std::move(row));
        i = end;
    }
    return rows;
}

EngineLine oneRow(QList<EngineLine> pieces) {
    QRectF rowBox;
    for (const EngineLine& l : pieces) {
        const QRectF box = lineBox(l);
        if (!box.isNull())
            rowBox = rowBox.isNull() ? box : rowBox.united(box);
    }
    EngineLine row;
    for (EngineLine& l : pieces) {
        if (l.text.isEmpty())
            continue;
        for (QRectF& unit : l.unitBoxes) {
            if (unit.isNull())
                continue;
            unit.setTop(rowBox.top());
            unit.setBottom(rowBox.bottom());
        }
        if (!row.text.isEmpty()) {
            row.text.append(u' ');
            row.unitBoxes.append(QRectF());
        }
        row.text.append(l.text);
        row.unitBoxes.append(l.unitBoxes);
    }
    return row;
}

} // namespace karvo
