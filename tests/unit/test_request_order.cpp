// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RequestOrder.h"

#include <QStringList>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace karvo;

namespace {

TEST(RequestOrderTest, StepsRunInRequestOrderWhicheverFinishesFirst) {
    struct Row {
        const char* name;
        std::vector<int> finishing; // the order the three tickets finish in
        std::vector<std::vector<int>> ranAfterEach;
    };
    const std::vector<Row> rows = {
        {"in order", {0, 1, 2}, {{0}, {0, 1}, {0, 1, 2}}},
        {"last first", {2, 1, 0}, {{}, {}, {0, 1, 2}}},
        {"middle first", {1, 0, 2}, {{}, {0, 1}, {0, 1, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RequestOrder order;
        const std::vector<RequestOrder::Ticket> tickets{order.take(), order.take(), order.take()};
        std::vector<int> ran;
        for (size_t i = 0; i < row.finishing.size(); ++i) {
            const int n = row.finishing[i];
            order.finish(tickets[static_cast<size_t>(n)], [&ran, n] { ran.push_back(n); });
            EXPECT_EQ(ran, row.ranAfterEach[i]);
        }
        EXPECT_EQ(order.pending(), 0u);
    }
}

TEST(RequestOrderTest, EmptyRepeatedAndNestedFinishesKeepTheLineMoving) {
    RequestOrder order;
    const auto first = order.take();
    const auto second = order.take();
    const auto third = order.take();
    QStringList ran;
    order.finish(third, [&] { ran.append(QStringLiteral("third")); });
    order.finish(third, [&] { ran.append(QStringLiteral("third again")); }); // ignored
    // The first step finishes the second one itself: it still runs after the first.
    order.finish(first, [&] {
        order.finish(second, {}); // nothing to show, but no longer in the way
        ran.append(QStringLiteral("first"));
    });
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
    order.finish(first, [&] { ran.append(QStringLiteral("first again")); }); // ignored
    EXPECT_EQ(ran.size(), 2);
    EXPECT_EQ(order.pending(), 0u);
    // A later ticket runs at once.
    order.finish(order.take(), [&] { ran.append(QStringLiteral("fourth")); });
    EXPECT_EQ(ran.last(), QStringLiteral("fourth"));
}

} // namespace
