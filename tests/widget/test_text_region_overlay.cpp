// SPDX-License-Identifier: GPL-3.0-or-later
// The word overlay driven by real Qt mouse events over a parent that stands for the editor:
// picking in reading order, what goes on to the editor, hover and cursors, and its drawing.
#include "preferences/Preferences.h"
#include "text/TextRegionOverlayView.h"

#include "support/QtPrinters.h"
#include "support/SelectionTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace karvo;
using karvo::test::RecordingCursor;

namespace {

// Stands for the editor: records what the overlay handed on.
class EditorStandIn final : public QWidget {
public:
    QStringList events;

protected:
    void mousePressEvent(QMouseEvent*) override { events.append(QStringLiteral("press")); }
    void mouseMoveEvent(QMouseEvent* e) override {
        events.append(e->buttons() ? QStringLiteral("drag") : QStringLiteral("move"));
    }
    void mouseReleaseEvent(QMouseEvent*) override { events.append(QStringLiteral("release")); }
};

constexpr int kWidth = 400;
constexpr int kHeight = 100;

// Two lines in a 400 × 100 overlay, listed out of reading order: the upper line's words are
// "one two three" (y 60..80), the lower line's "four five six seven" (y 20..40).
TextRegions twoLines() {
    auto w = [](const char* text, double x, double y) {
        return TextRegion{QString::fromLatin1(text), QRectF(x, y, 0.2, 0.2)};
    };
    return {w("four", 0.0, 0.2), w("one", 0.0, 0.6),   w("five", 0.25, 0.2), w("two", 0.25, 0.6),
            w("six", 0.5, 0.2),  w("three", 0.5, 0.6), w("seven", 0.75, 0.2)};
}

QStringList texts(const TextRegions& words) {
    QStringList out;
    for (const TextRegion& w : words)
        out.append(w.text);
    return out;
}

class TextRegionOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(Preferences().filePath());
        editor.resize(600, 300);
        editor.setMouseTracking(true); // as the editor, which follows the pointer
        overlay = new TextRegionOverlayView(cursor, &editor);
        overlay->setGeometry(100, 50, kWidth, kHeight);
        overlay->textRegions = twoLines();
        overlay->selectionBounds = QRectF(0, 0, kWidth, kHeight);
        overlay->onSelectionChanged = [this](const TextRegions& words) {
            reported.append(texts(words).join(u' '));
        };
        editor.show();
    }
    void TearDown() override { QFile::remove(Preferences().filePath()); }

    // The centre of word `text` in widget coordinates of the overlay.
    QPointF centreOf(const char* text) const {
        for (const TextRegion& w : overlay->textRegions) {
            if (w.text == QLatin1String(text)) {
                const QRectF& b = w.boundingBox;
                return QPointF((b.x() + b.width() / 2) * kWidth,
                               kHeight - (b.y() + b.height() / 2) * kHeight);
            }
        }
        ADD_FAILURE() << "no word " << text;
        return {};
    }
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, overlay->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(overlay, &e);
    }
    void press(QPointF at) { send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void drag(QPointF at) { send(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPointF at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void hover(QPointF at) { send(QEvent::MouseMove, at, Qt::NoButton); }
    QStringList selected() { return texts(overlay->selectedTextRegions()); }

    EditorStandIn editor;
    RecordingCursor cursor;
    TextRegionOverlayView* overlay = nullptr;
    QStringList reported;
};

TEST_F(TextRegionOverlayTest, DragsSelectRunsInReadingOrder) {
    struct Row {
        const char* name;
        const char* from;
        std::vector<QPointF> path; // drag positions after the press
        const char* expected;
    };
    const auto at = [this](const char* w) { return centreOf(w); };
    const std::vector<Row> rows = {
        {"a click selects one word", "five", {}, "five"},
        {"forward across the line break", "two", {at("five")}, "two three four five"},
        {"backward from the third word of line two to the first of line one",
         "six",
         {at("three"), at("one")},
         "one two three four five six"},
        {"back over the anchor shrinks to the anchor", "two", {at("four"), at("two")}, "two"},
        // Beside every word: the nearest one by centre (below "seven", far right).
        {"into empty space, to the nearest word", "five", {QPointF(395, 99)}, "five six seven"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reported.clear();
        press(centreOf(row.from));
        EXPECT_TRUE(overlay->isDragging());
        for (const QPointF& p : row.path)
            drag(p);
        const QPointF end = row.path.empty() ? centreOf(row.from) : row.path.back();
        release(end);
        EXPECT_FALSE(overlay->isDragging());
        EXPECT_EQ(selected().join(u' '), QString::fromLatin1(row.expected));
        // Told once, at the release; the selection stays.
        EXPECT_EQ(reported.size(), 1);
    }
    EXPECT_TRUE(editor.events.isEmpty());
}

TEST_F(TextRegionOverlayTest, APressBesideTheWordsClearsAndGoesOnButNotItsDragOrRelease) {
    press(centreOf("one"));
    release(centreOf("one"));
    reported.clear();
    const QPointF gap(90, 50); // between the lines
    press(gap);
    drag(centreOf("two"));
    release(centreOf("two"));
    EXPECT_EQ(editor.events, QStringList{QStringLiteral("press")});
    EXPECT_TRUE(selected().isEmpty());
    // Cleared at the press, then the release of the undragged press reports the empty set.
    EXPECT_EQ(reported, (QStringList{QString(), QString()}));
}

TEST_F(TextRegionOverlayTest, OnlyThePrimaryButtonPicksWords) {
    const auto click = [this](Qt::MouseButton button, const char* word) {
        const QPointF at = centreOf(word);
        QMouseEvent down(QEvent::MouseButtonPress, at, overlay->mapToGlobal(at), button, button,
                         Qt::NoModifier);
        QApplication::sendEvent(overlay, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, overlay->mapToGlobal(at), button,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &up);
    };
    struct Row {
        const char* name;
        Qt::MouseButton button;
    };
    for (const Row& row : {Row{"right", Qt::RightButton}, Row{"middle", Qt::MiddleButton},
                           Row{"back", Qt::BackButton}}) {
        SCOPED_TRACE(row.name);
        // One word picked already: another button neither picks nor clears.
        press(centreOf("one"));
        release(centreOf("one"));
        reported.clear();
        editor.events.clear();
        click(row.button, "five");
        EXPECT_EQ(selected(), QStringList{QStringLiteral("one")});
        EXPECT_TRUE(reported.isEmpty());
        EXPECT_EQ(editor.events, (QStringList{QStringLiteral("press"), QStringLiteral("release")}))
            << "the editor gets the click";
    }

    // A left drag goes on past another button's click in the middle of it.
    reported.clear();
    press(centreOf("one"));
    click(Qt::RightButton, "two");
    EXPECT_TRUE(overlay->isDragging());
    drag(centreOf("three"));
    release(centreOf("three"));
    EXPECT_EQ(selected().join(u' '), QStringLiteral("one two three"));
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(TextRegionOverlayTest, PassThroughHandsEverythingOnAndDropsTheHoverNotTheSelection) {
    press(centreOf("three"));
    release(centreOf("three"));
    hover(centreOf("one"));
    EXPECT_EQ(overlay->hoveredIndex(), 1);
    EXPECT_EQ(cursor.last(), Qt::IBeamCursor);

    overlay->passMouseEventsThrough = true;
    cursor.shapes.clear();
    hover(centreOf("two"));
    EXPECT_EQ(overlay->hoveredIndex(), std::nullopt);
    press(centreOf("two"));
    drag(centreOf("four"));
    release(centreOf("four"));
    EXPECT_EQ(editor.events, (QStringList{QStringLiteral("move"), QStringLiteral("press"),
                                          QStringLiteral("drag"), QStringLiteral("release")}));
    EXPECT_TRUE(cursor.shapes.empty()); // the editor's to set
    EXPECT_EQ(selected(), QStringList{QStringLiteral("three")});

    overlay->passMouseEventsThrough = false;
    editor.events.clear();
    hover(QPointF(90, 50));
    EXPECT_EQ(cursor.last(), Qt::ArrowCursor);
    // Beside the words the editor sees the pointer too, for its resize handles.
    EXPECT_EQ(editor.events, QStringList{QStringLiteral("move")});
}

TEST_F(TextRegionOverlayTest, HoverLightsTheWordUnderThePointerUntilItLeaves) {
    hover(centreOf("six"));
    EXPECT_EQ(overlay->hoveredIndex(), 4);
    hover(centreOf("six"));
    hover(centreOf("seven"));
    EXPECT_EQ(overlay->hoveredIndex(), 6);
    EXPECT_EQ(cursor.shapes,
              (std::vector<Qt::CursorShape>{Qt::IBeamCursor, Qt::IBeamCursor, Qt::IBeamCursor}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(overlay, &leave);
    EXPECT_EQ(overlay->hoveredIndex(), std::nullopt);
    EXPECT_EQ(cursor.last(), Qt::ArrowCursor);
}

// Paints the overlay over white and reads the pixel in the middle of a word.
QRgb paintedCentre(TextRegionOverlayView& overlay, QPointF centre) {
    QImage image(overlay.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixel(centre.toPoint());
}

QRgb over(double alpha) {
    const QColor blue = TextRegionOverlayView::boxColor();
    const auto mix = [alpha](int c) { return qRound(c * alpha + 255 * (1 - alpha)); };
    return qRgb(mix(blue.red()), mix(blue.green()), mix(blue.blue()));
}

TEST_F(TextRegionOverlayTest, FillsFollowTheStateAndTheHighlightPreference) {
    press(centreOf("one"));
    release(centreOf("one"));
    hover(centreOf("two"));
    struct Row {
        const char* name;
        std::optional<bool> highlight; // none: never stored
        double one, two, three;        // selected, hovered, resting; 0: nothing drawn
    };
    for (const Row& row : {Row{"preference never stored", std::nullopt, 0.3, 0.15, 0.1},
                           Row{"preference on", true, 0.3, 0.15, 0.1},
                           Row{"preference off", false, 0.3, 0.15, 0.0}}) {
        SCOPED_TRACE(row.name);
        QFile::remove(Preferences().filePath());
        if (row.highlight) {
            ASSERT_TRUE(Preferences().setHighlightText(*row.highlight));
        }
        const auto expect = [&](const char* word, double alpha) {
            const QRgb got = paintedCentre(*overlay, centreOf(word));
            EXPECT_LE(test::maxChannelDifference(got, over(alpha)), 2) << word;
        };
        expect("one", row.one);
        expect("two", row.two);
        expect("three", row.three);
    }
    // The selected word's outline is opaque blue on its exact edge.
    QImage image(overlay->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    overlay->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint leftEdge(0, qRound(centreOf("one").y()));
    EXPECT_LE(test::maxChannelDifference(image.pixel(leftEdge), over(1.0)), 2);
}

} // namespace
