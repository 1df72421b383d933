// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/WordPicking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace karvo::picking {

// Scales normalized word boxes to view points and answers, in indices into the word list, which
// word a point hits, which is nearest, how the words read and which lie between two of them. The
// geometric functions share viewRect, so their answers agree only when given the same bounds.
// rangeBetween needs no geometry, just the order readingOrder returned.
QRectF viewRect(const TextRegion& word, const QRectF& bounds) {
    const QRectF& b = word.boundingBox;
    const double w = std::abs(bounds.width());
    const double h = std::abs(bounds.height());
    return QRectF(bounds.x() + b.x() * w, bounds.y() + b.y() * h, std::abs(b.width()) * w,
                  std::abs(b.height()) * h);
}

std::vector<int> readingOrder(const TextRegions& words, const QRectF& bounds) {
    const int n = static_cast<int>(words.size());
    if (n == 0)
        return {};
    std::vector<QRectF> rects;
    rects.reserve(static_cast<size_t>(n));
    double heights = 0;
    for (const TextRegion& word : words) {
        rects.push_back(viewRect(word, bounds));
        heights += rects.back().height();
    }
    // Half the mean word height; n is not zero here.
    const double tolerance = heights / n * 0.5;
    auto centre = [&rects](int i) {
        const QRectF& r = rects[static_cast<size_t>(i)];
        return r.y() + r.height() / 2.0;
    };

    std::vector<int> byHeight(static_cast<size_t>(n));
    std::iota(byHeight.begin(), byHeight.end(), 0);
    // Top line first, as y grows upwards. Lines are numbered before the final sort because "within
    // the tolerance" is not transitive and so cannot serve as a sort's comparison.
    std::stable_sort(byHeight.begin(), byHeight.end(),
                     [&](int a, int b) { return centre(a) > centre(b); });
    std::vector<int> line(static_cast<size_t>(n));
    int current = 0;
    double reference = centre(byHeight.front());
    for (const int i : byHeight) {
        // Measured from the line's first word, so a slow slant still starts a new line.
        if (std::abs(centre(i) - reference) > tolerance) {
            ++current;
            reference = centre(i);
        }
        line[static_cast<size_t>(i)] = current;
    }

    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int la = line[static_cast<size_t>(a)];
        const int lb = line[static_cast<size_t>(b)];
        if (la != lb)
            return la < lb;
        return rects[static_cast<size_t>(a)].x() < rects[static_cast<size_t>(b)].x();
    });
    return order;
}

// The right and upper edges are excluded, so a point on an edge two neighbours share hits just
// one. Where boxes overlap, the lowest index wins.
std::optional<int> wordAt(const TextRegions& words, const QRectF& bounds, const QPointF& p) {
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const QRectF r = viewRect(words[i], bounds);
        if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom())
            return i; // QRectF's top is the lower edge here: y grows upwards
    }
    return std::nullopt;
}

// Measures to centres, not edges, so a long word can lose to a short neighbour. On a tie the
// earlier word stays.
std::optional<int> nearestWord(const TextRegions& words, const QRectF& bounds, const QPointF& p) {
    std::optional<int> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        const QPointF c = viewRect(words[i], bounds).center();
        const double d = std::hypot(c.x() - p.x(), c.y() - p.y());
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Both ends are included, in either direction: in the order 2, 0, 1, 3, anchor 3 and current 0
// give words 0, 1 and 3. Nothing when either is absent from the order.
std::optional<std::set<int>> rangeBetween(const std::vector<int>& order, int anchor, int current) {
    const auto a = std::find(order.begin(), order.end(), anchor);
    const auto c = std::find(order.begin(), order.end(), current);
    if (a == order.end() || c == order.end())
        return std::nullopt;
    const auto [from, to] = std::minmax(a, c);
    return std::set<int>(from, to + 1);
}

} // namespace karvo::picking
