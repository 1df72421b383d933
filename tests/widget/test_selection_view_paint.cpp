// SPDX-License-Identifier: GPL-3.0-or-later
// What the selection editor paints, rendered into images at scale 2 and read back: the frozen
// image one to one, the veil, the border per mode, the corner marks and the size label.
#include "core/Geometry.h"
#include "editor/SelectionOverlayView.h"
#include "support/ManualScheduler.h"
#include "support/SelectionTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace karvo;
using karvo::test::ManualScheduler;
using karvo::test::RecordingCursor;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

QRgb blend(QRgb under, QColor over, double alpha) {
    auto mix = [&](int u, int o) { return qRound(u * (1 - alpha) + o * alpha); };
    return qRgb(mix(qRed(under), over.red()), mix(qGreen(under), over.green()),
                mix(qBlue(under), over.blue()));
}

class SelectionPaintTest : public ::testing::Test {
protected:
    void makeView(CaptureMode mode = CaptureMode::normal, double scale = 2.0) {
        view = std::make_unique<SelectionOverlayView>(nullptr, cursor, scheduler);
        view->resize(kWidth, kHeight);
        view->captureMode = mode;
        source = test::patternImage(QSize(kWidth, kHeight), scale);
        view->setScreenshot(source);
        view->show();
    }

    static QPoint at(QPointF p) { return QPoint(qRound(p.x()), kHeight - qRound(p.y())); }
    void press(QPointF p) { QTest::mousePress(view.get(), Qt::LeftButton, {}, at(p)); }
    void dragTo(QPointF p) { QTest::mouseMove(view.get(), at(p)); }
    void release(QPointF p) { QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at(p)); }
    void hover(QPointF p) {
        QMouseEvent move(QEvent::MouseMove, at(p), view->mapToGlobal(at(p)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &move);
    }
    void ticks(int n) { scheduler.advance(n * Fade::intervalMs); }

    // (100, 100, 200, 100) with the veil at its full 0.5.
    void finalizeSelection(QRectF r = {100, 100, 200, 100}) {
        press(r.topLeft());
        dragTo(r.bottomRight());
        release(r.bottomRight());
        ticks(Fade::steps);
    }

    // The whole view rendered at scale 2, as the overlay of a scale-2 screen shows it.
    QImage render() const {
        QImage out(kWidth * 2, kHeight * 2, QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(2);
        out.fill(Qt::transparent);
        view->render(&out);
        return out.convertToFormat(QImage::Format_RGB32);
    }

    // The device pixel that holds a view point (y up), at scale 2.
    static QPoint pixel(QPointF p) {
        return QPoint(static_cast<int>(p.x() * 2), static_cast<int>((kHeight - p.y()) * 2));
    }
    QRgb sourceAt(QPointF p) const { return source.pixel(pixel(p)); }

    ManualScheduler scheduler;
    RecordingCursor cursor;
    QImage source;
    std::unique_ptr<SelectionOverlayView> view;
};

TEST_F(SelectionPaintTest, BeforeTheFirstPressOnlyTheImageShows) {
    makeView();
    EXPECT_EQ(render(), source.convertToFormat(QImage::Format_RGB32));
}

TEST_F(SelectionPaintTest, VeilOutsideAndTheImageOneToOneInside) {
    makeView();
    press({100, 100});
    dragTo({300, 200});
    ticks(6);
    const QPointF outside(50.25, 50.25);
    EXPECT_LE(test::maxChannelDifference(render().pixel(pixel(outside)),
                                         blend(sourceAt(outside), Qt::black, 0.25)),
              1);
    ticks(6);
    release({300, 200});

    const QImage out = render();
    // Away from the toolbar below the selection and the label above it.
    for (QPointF p : {QPointF(50.25, 20.25), QPointF(390.25, 290.25), QPointF(50.25, 250.25)})
        EXPECT_LE(
            test::maxChannelDifference(out.pixel(pixel(p)), blend(sourceAt(p), Qt::black, 0.5)), 1)
            << "at (" << p.x() << ", " << p.y() << ")";
    // Inside the border every device pixel is the frozen image's own.
    const QRect inner(pixel({103, 197}), pixel({297, 103}));
    EXPECT_EQ(out.copy(inner), source.copy(inner).convertToFormat(QImage::Format_RGB32));
}

TEST_F(SelectionPaintTest, BorderInTheModeColourAndCornerMarksOnlyInNormalMode) {
    struct Case {
        CaptureMode mode;
        QColor colour;
        bool marks;
    };
    const Case cases[] = {
        {CaptureMode::normal, Qt::white, true},
        {CaptureMode::copyImage, QColor(0, 122, 255), false},
        {CaptureMode::copyText, QColor(255, 149, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(captureModeName(c.mode));
        makeView(c.mode);
        finalizeSelection();
        const QImage out = render();
        // The 2-point border is centred on the sides.
        for (QPointF p : {QPointF(100.25, 150.25), QPointF(299.75, 150.25), QPointF(200.25, 199.75),
                          QPointF(200.25, 100.25)})
            EXPECT_EQ(QColor(out.pixel(pixel(p))), c.colour)
                << "at (" << p.x() << ", " << p.y() << ")";
        // On the straight part of each corner mark's arm, 6 points outside the selection.
        for (QPointF p : {QPointF(94.25, 107.25), QPointF(306.25, 107.25), QPointF(94.25, 192.75),
                          QPointF(306.25, 192.75)}) {
            const QRgb veiled = blend(sourceAt(p), Qt::black, 0.5);
            const QRgb mark = blend(veiled, c.colour, SelectionPainter::cornerOpacityNormal);
            EXPECT_LE(test::maxChannelDifference(out.pixel(pixel(p)), c.marks ? mark : veiled), 2)
                << "at (" << p.x() << ", " << p.y() << ")";
        }
    }
}

TEST_F(SelectionPaintTest, HoveredCornerMarkIsOpaque) {
    makeView();
    finalizeSelection();
    hover({95, 95});
    ticks(Fade::steps);
    const QImage out = render();
    EXPECT_EQ(QColor(out.pixel(pixel({94.25, 107.25}))), QColor(Qt::white));
    // The other corners stay at rest.
    EXPECT_NE(QColor(out.pixel(pixel({306.25, 107.25}))), QColor(Qt::white));
}

TEST_F(SelectionPaintTest, SizeLabelShowsPixelsAboveTheSelection) {
    makeView(CaptureMode::normal, 2.0);
    finalizeSelection({100, 100, 200, 100});
    const auto label = view->selectionPainter().sizeLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, QStringLiteral("400 \u00D7 200"));
    EXPECT_EQ(label->box.topLeft(), QPointF(100, 212)); // 12 above the top, at the left edge
    EXPECT_EQ(label->textRect.topLeft(), QPointF(106, 215));

    const QImage out = render();
    // The box: white at 0.3 over the veil, left of where the text begins.
    const QPointF inBox(102.25, label->box.center().y());
    const QRgb veiled = blend(sourceAt(inBox), Qt::black, 0.5);
    EXPECT_LE(test::maxChannelDifference(out.pixel(pixel(inBox)), blend(veiled, Qt::white, 0.3)),
              2);
    // The text: some pixels nearly white.
    const QRect text =
        QRect(pixel(label->textRect.topLeft()), pixel(label->textRect.bottomRight())).normalized();
    int bright = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            bright += qGray(out.pixel(x, y)) > 220;
    EXPECT_GT(bright, 20);
}

TEST_F(SelectionPaintTest, SizeLabelGoesBesideWhenTheToolbarIsAbove) {
    makeView();
    finalizeSelection({200, 20, 150, 100}); // too low for the toolbar below it
    ASSERT_TRUE(view->selectionPainter().toolbar()->isAtTop);
    const auto label = view->selectionPainter().sizeLabel();
    ASSERT_TRUE(label);
    EXPECT_DOUBLE_EQ(label->box.right(), 200 - 8);
    EXPECT_DOUBLE_EQ(label->box.bottom(), 120); // y up: the box's top is at maxY
}

TEST_F(SelectionPaintTest, SizeLabelGoesInsideWhenTheToolbarTakesThePlaceBelow) {
    makeView();
    finalizeSelection({100, 200, 200, 100}); // touching the top of the screen
    ASSERT_NE(view->toolbar(), nullptr);
    const auto label = view->selectionPainter().sizeLabel();
    ASSERT_TRUE(label);
    const QRectF toolbar = geom::rectFromWidget(QRectF(view->toolbar()->geometry()), kHeight);
    EXPECT_FALSE(label->box.intersects(toolbar));
    // 4 points in from the selection's top-left corner; y up, so the box's top is bottom().
    EXPECT_DOUBLE_EQ(label->box.left(), 104);
    EXPECT_DOUBLE_EQ(label->box.bottom(), 296);
}

TEST_F(SelectionPaintTest, SizeLabelInsideANarrowSelectionAtTheTopRightStaysWhole) {
    makeView(CaptureMode::normal, 1.0);
    // 39 x 40 in the top right corner: no room above, the toolbar below, the label goes
    // inside and is wider than the selection.
    finalizeSelection({361, 260, 39, 40});
    const auto label = view->selectionPainter().sizeLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, QStringLiteral("39 \u00D7 40"));
    ASSERT_GT(label->box.width(), 39);
    EXPECT_DOUBLE_EQ(label->box.right(), kWidth);
    EXPECT_DOUBLE_EQ(label->box.bottom(), 296);
    EXPECT_LE(label->textRect.right(), kWidth);

    const QImage out = render();
    // A person looks at it: the whole "39 × 40" in its box.
    const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/pictures");
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral(".")));
    const QRect corner(QPoint(kWidth * 2 - 200, 0), QSize(200, 100));
    EXPECT_TRUE(out.copy(corner).save(dir + QStringLiteral("/size-label-top-right.png")));
    // The text's last glyph, the 0 of 40, ends inside the view: bright pixels in the label's
    // right half.
    const QRect rightHalf(pixel({label->box.center().x(), label->textRect.bottom()}),
                          pixel({label->textRect.right(), label->textRect.top()}));
    int bright = 0;
    for (int y = rightHalf.top(); y < rightHalf.bottom(); ++y)
        for (int x = rightHalf.left(); x < std::min(rightHalf.right(), kWidth * 2); ++x)
            bright += qGray(out.pixel(x, y)) > 220;
    EXPECT_GT(bright, 10);
}

} // namespace
