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
        // One height for the whole row, so that its words keep one vertical centre.
        QRectF rowBox;
        for (size_t k = i; k < end; ++k)
            rowBox = rowBox.isNull() ? placed[k].box : rowBox.united(placed[k].box);
        EngineLine row;
        for (size_t k = i; k < end; ++k) {
            for (QRectF& unit : placed[k].line.unitBoxes) {
                if (unit.isNull())
                    continue;
                unit.setTop(rowBox.top());
                unit.setBottom(rowBox.bottom());
            }
            if (!row.text.isEmpty()) {
                row.text.append(u' ');
                row.unitBoxes.append(QRectF());
            }
            row.text.append(placed[k].line.text);
            row.unitBoxes.append(placed[k].line.unitBoxes);
        }
        rows.append(std::move(row));
        i = end;
    }
    return rows;
}

} // namespace karvo
