// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ScreenLayout.h"

#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

struct Label {
    QString text;
    QPoint baseline;
    QColor ink = QColor(30, 30, 30);
};

// A light screen with panels (`fill`) and labels drawn in 14 px DejaVu Sans.
QImage screen(QSize size, const QList<std::pair<QRect, QColor>>& fill, const QList<Label>& labels) {
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter p(&image);
    for (const auto& [rect, color] : fill)
        p.fillRect(rect, color);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    for (const Label& l : labels) {
        p.setPen(l.ink);
        p.drawText(l.baseline, l.text);
    }
    return image;
}

// How many pieces each row of each block has, blocks left to right, rows from the top.
QList<QList<qsizetype>> shape(const QList<TextBlock>& blocks) {
    QList<QList<qsizetype>> out;
    for (const TextBlock& b : blocks) {
        QList<qsizetype> rows;
        for (const TextRow& r : b.rows)
            rows.append(r.needsLayout ? -1 : r.pieces.size());
        out.append(rows);
    }
    return out;
}

TEST(ScreenLayoutTest, BlocksRowsAndPiecesOfScreens) {
    const QColor gutter(236, 236, 236);
    const QColor sidebar(45, 45, 48);
    const QColor light(220, 220, 220);
    struct Case {
        const char* name;
        QImage image;
        QList<QList<qsizetype>> expected; // pieces per row, -1: left to the engine's layout
    } cases[] = {
        {"lines of a page, a word space does not cut",
         screen({300, 80}, {},
                {{QStringLiteral("two words"), {10, 25}},
                 {QStringLiteral("and three more"), {10, 55}}}),
         {{1, 1}}},
        {"cells of a table row far apart",
         screen({400, 80}, {},
                {{QStringLiteral("Package"), {10, 25}},
                 {QStringLiteral("Version"), {200, 25}},
                 {QStringLiteral("bash"), {10, 55}},
                 {QStringLiteral("5.2"), {200, 55}}}),
         {{2, 2}}},
        // The gutter has a background of its own, and its numbers line up with the code.
        {"a line-number gutter joins its code",
         screen({400, 100}, {{QRect(0, 0, 48, 100), gutter}},
                {{QStringLiteral("1"), {10, 25}},
                 {QStringLiteral("int main"), {60, 25}},
                 {QStringLiteral("2"), {10, 50}},
                 {QStringLiteral("return 0;"), {60, 50}},
                 {QStringLiteral("3"), {10, 75}}}),
         {{2, 2, 1}}},
        // Sidebar items at their own pitch: a block of their own, read first.
        {"a dark sidebar keeps its rows",
         screen({460, 120}, {{QRect(0, 0, 150, 120), sidebar}},
                {{QStringLiteral("General"), {14, 30}, light},
                 {QStringLiteral("Shortcuts"), {14, 70}, light},
                 {QStringLiteral("Choose where"), {170, 20}},
                 {QStringLiteral("captures are"), {170, 50}},
                 {QStringLiteral("saved"), {170, 80}}}),
         {{1, 1}, {1, 1, 1}}},
        // The picture is a block of its own beside its caption.
        {"a picture is no line",
         screen({300, 120}, {{QRect(10, 10, 120, 90), QColor(90, 90, 90)}},
                {{QStringLiteral("caption"), {150, 40}}, {QStringLiteral("below"), {150, 70}}}),
         {{-1}, {1, 1}}},
        {"nothing but background", screen({200, 60}, {{QRect(0, 0, 100, 60), gutter}}, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QList<qsizetype>> got = shape(textBlocks(c.image));
        got.removeIf([](const QList<qsizetype>& rows) { return rows.isEmpty(); });
        EXPECT_EQ(got, c.expected);
    }
}

// Rows and pieces hold their ink, and the rows of a joined gutter hold number and code.
TEST(ScreenLayoutTest, PiecesCoverTheirWordsAndNothingOfTheNextRow) {
    const QImage image = screen({400, 80}, {{QRect(0, 0, 48, 80), QColor(236, 236, 236)}},
                                {{QStringLiteral("9"), {10, 25}},
                                 {QStringLiteral("Hyphy"), {60, 25}},
                                 {QStringLiteral("10"), {10, 45}},
                                 {QStringLiteral("gjpq"), {60, 45}}});
    const QList<TextBlock> blocks = textBlocks(image);
    ASSERT_EQ(blocks.size(), 1);
    ASSERT_EQ(blocks[0].rows.size(), 2);
    const TextRow& first = blocks[0].rows[0];
    const TextRow& second = blocks[0].rows[1];
    ASSERT_EQ(first.pieces.size(), 2);
    ASSERT_EQ(second.pieces.size(), 2);
    // Ascender to descender of the 14 px font, and apart from each other.
    EXPECT_LE(first.rect.top(), 25 - 10);
    EXPECT_GE(first.rect.bottom(), 25 + 2);
    EXPECT_LT(first.rect.bottom(), second.rect.top());
    EXPECT_LT(first.pieces[0].right(), 48);
    EXPECT_GE(first.pieces[1].left(), 59);
    EXPECT_LT(first.pieces[1].right(), 60 + 60);
}

} // namespace
