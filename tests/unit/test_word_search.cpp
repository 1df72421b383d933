// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Languages.h"
#include "text/WordSearch.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace karvo;

namespace {

// A line whose every character has a box of its own, 0.01 wide at x = index / 100; the
// characters listed in `unboxed` have none.
EngineLine line(const QString& text, const QList<qsizetype>& unboxed = {}) {
    EngineLine l;
    l.text = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Whitespace gets an empty box even when not listed, which keeps unitBoxes and text
        // aligned index by index. A line break counts as whitespace here too.
        const bool blank = text[i].isSpace() || unboxed.contains(i);
        l.unitBoxes.append(blank ? QRectF()
                                 : QRectF(static_cast<double>(i) / 100.0, 0.4, 0.01, 0.2));
    }
    return l;
}

struct Word {
    QString text;
    qsizetype from; // the first character it covers
    qsizetype length;
};

// Expected boxes come from boxOfRange, which has its own test with literal numbers below.
TEST(WordSearchTest, SplitsAtSpacesAndTabsAndBoxesEachOccurrence) {
    struct Row {
        const char* name;
        QString text;
        QList<qsizetype> unboxed;
        QList<Word> expected;
    };
    // Positions tell repeated words apart: the second "to" starts at character 13, so its box
    // begins at x 0.13, while a search restarted from the front would give 0. In "b\nc" the break
    // has no box, but the word still spans x 0.02 to 0.05.
    const QList<Row> rows = {
        {"two spaces",
         QStringLiteral("alpha  beta"),
         {},
         {{QStringLiteral("alpha"), 0, 5}, {QStringLiteral("beta"), 7, 4}}},
        {"repeated words keep their own boxes",
         QStringLiteral("to be or not to be"),
         {},
         {{QStringLiteral("to"), 0, 2},
          {QStringLiteral("be"), 3, 2},
          {QStringLiteral("or"), 6, 2},
          {QStringLiteral("not"), 9, 3},
          {QStringLiteral("to"), 13, 2},
          {QStringLiteral("be"), 16, 2}}},
        {"only spaces", QStringLiteral("    "), {}, {}},
        {"a tab splits",
         QStringLiteral("name\tvalue"),
         {},
         {{QStringLiteral("name"), 0, 4}, {QStringLiteral("value"), 5, 5}}},
        {"no-break space splits, a line break does not",
         QStringLiteral(u"a\u00a0b\nc"),
         {},
         {{QStringLiteral("a"), 0, 1}, {QStringLiteral("b\nc"), 2, 3}}},
        {"leading and trailing spaces",
         QStringLiteral("  x y  "),
         {},
         {{QStringLiteral("x"), 2, 1}, {QStringLiteral("y"), 4, 1}}},
        // Without a box the first "ab" is left out, but the search goes on after it: the
        // second "ab" is matched at its own place, not at the first one's.
        {"a skipped word keeps the search position",
         QStringLiteral("ab ab cd"),
         {0, 1},
         {{QStringLiteral("ab"), 3, 2}, {QStringLiteral("cd"), 6, 2}}},
        {"a partly boxed word gets the box of what has one",
         QStringLiteral("xyz"),
         {1},
         {{QStringLiteral("xyz"), 0, 3}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EngineLine l = line(row.text, row.unboxed);
        const TextRegions words = wordsOfLine(l);
        // Must stop the test on a mismatch, since the loop indexes both lists together.
        ASSERT_EQ(words.size(), row.expected.size());
        for (qsizetype i = 0; i < words.size(); ++i) {
            const Word& w = row.expected[i];
            EXPECT_EQ(words[i].text, w.text);
            // value() throws when no character in the range has a box, so a row may expect only
            // words with at least one. For "xyz" without its middle box, the union runs from x 0
            // to 0.03, across the gap.
            EXPECT_EQ(words[i].boundingBox, boxOfRange(l, w.from, w.length).value());
        }
    }
}

TEST(WordSearchTest, LinesComeOutInTheEnginesOrder) {
    // The second line lies above the first in the image: the order stays the engine's.
    EngineLine low = line(QStringLiteral("low"));
    EngineLine high = line(QStringLiteral("high"));
    // Only y changes, from 0.4 to 0.9; y grows upwards, so sorting by position would put this line
    // first.
    for (QRectF& box : high.unitBoxes)
        box.moveTop(0.9);
    const TextRegions words = wordsOfLines({low, high});
    ASSERT_EQ(words.size(), 2);
    EXPECT_EQ(words[0].text, QStringLiteral("low"));
    EXPECT_EQ(words[1].text, QStringLiteral("high"));
}

TEST(WordSearchTest, BoxOfRangeUnitesTheSymbolsThatHaveOne) {
    // Boxes are written out by hand because line() puts them all at one height, and the union has
    // to grow vertically as well.
    EngineLine l;
    l.text = QStringLiteral("ab c");
    l.unitBoxes = {QRectF(0.1, 0.5, 0.1, 0.1), QRectF(0.2, 0.4, 0.1, 0.1), QRectF(),
                   QRectF(0.4, 0.5, 0.1, 0.1)};
    // x runs from 0.1 to 0.3 and y from 0.4 to 0.6. QRectF compares approximately, so rounding in
    // the sums does no harm.
    EXPECT_EQ(boxOfRange(l, 0, 2), QRectF(0.1, 0.4, 0.2, 0.2));
    // A range holding only the space gives no box at all, rather than an empty one.
    EXPECT_EQ(boxOfRange(l, 2, 1), std::nullopt);
    EXPECT_EQ(boxOfRange(l, 3, 5), QRectF(0.4, 0.5, 0.1, 0.1)); // clipped to the line
}

TEST(RecognitionLanguagesTest, TheLocalesLanguageJoinsEnglishWhenItsDataIsInstalled) {
    const QStringList installed{QStringLiteral("eng"), QStringLiteral("deu"), QStringLiteral("fra"),
                                QStringLiteral("osd")};
    struct Row {
        const char* locale;
        const char* expected;
    };
    // The locale's language comes first and the territory plays no part, as fr_CA shows. English
    // is not doubled for en_GB, and a language without installed data, as for es_ES, leaves
    // English alone.
    for (const Row& row : {Row{"de_DE", "deu+eng"}, Row{"fr_CA", "fra+eng"}, Row{"en_GB", "eng"},
                           Row{"es_ES", "eng"}, Row{"C", "eng"}}) {
        SCOPED_TRACE(row.locale);
        EXPECT_EQ(recognitionLanguages(QLocale(QString::fromLatin1(row.locale)), installed),
                  QString::fromLatin1(row.expected));
    }
    // Same locale as the first row: only the installed list differs, so that list decides.
    EXPECT_EQ(recognitionLanguages(QLocale(QStringLiteral("de_DE")), {QStringLiteral("eng")}),
              QStringLiteral("eng"));
}

} // namespace
