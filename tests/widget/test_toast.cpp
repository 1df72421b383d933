// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/Toast.h"
#include "support/CaptureFakes.h"
#include "support/ManualScheduler.h"

#include <QApplication>
#include <QPainter>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

const QString kCheck = QStringLiteral("checkmark.circle.fill");

// Toast is built on three fakes, so a test decides which screens exist, how far time has moved and
// whether the desktop composites. The tests change `screens` and `compositor` between two shows
// and expect the next toast to follow. `toast` is declared last because it is constructed from the
// other members, and so it is also destroyed before them.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        screens.main = fakeScreen(QStringLiteral("main"), QRectF(0, 0, 800, 500));
        // The list holds its own copy, so resetting `main` later still leaves a screen listed
        // here.
        screens.list = {*screens.main};
    }
    FakeScreens screens;
    ManualScheduler clock;
    FakeCompositor compositor;
    Toast toast{screens, clock, compositor};
};

// The panel is centred across the screen, and its content, which ends 40 above the panel's bottom
// edge, stops at four fifths of the height. For the second screen, x is 1920 + (1280 - 280) / 2 =
// 2420 and y is 0.8 * 800 - (120 - 40) = 560. The screen's own origin is added on both axes.
TEST(ToastPlacementTest, CentredWithTheContentBottomAtOneFifthOfTheHeight) {
    struct Row {
        const char* name;
        QSizeF panel;
        std::optional<QRectF> screen;
        QPointF topLeft;
    };
    const std::vector<Row> rows = {
        // 200 x 40 content: panel 280 x 120 at x 260; its content's bottom 100 above the
        // screen's bottom edge, which is 400 from the top.
        {"800 x 500 at the origin", {280, 120}, QRectF(0, 0, 800, 500), {260, 320}},
        {"second screen to the right", {280, 120}, QRectF(1920, 0, 1280, 800), {2420, 560}},
        {"screen below another", {180, 120}, QRectF(0, 1080, 1000, 1000), {410, 1800}},
        {"no screen", {280, 120}, std::nullopt, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toastPanelPosition(row.panel, row.screen), row.topLeft);
    }
}

TEST_F(ToastTest, ContentHasItsNaturalSizeWithAMinimumAndA40PointMargin) {
    toast.show(QStringLiteral("Hi"), kCheck, std::nullopt);
    ToastPanel* small = toast.currentToast();
    ASSERT_NE(small, nullptr);
    // "Hi" needs less than the minimum content of 100 x 40, so the minimum applies, and 40 on each
    // side makes the panel 180 x 120.
    EXPECT_EQ(small->contentRect(), QRect(40, 40, 100, 40));
    EXPECT_EQ(small->size(), QSize(180, 120));

    const QString longText = QStringLiteral("Saved to Karvo 2024-05-01 at 09.05.07 (2).png");
    toast.show(longText, kCheck, std::nullopt);
    ToastPanel* wide = toast.currentToast();
    const QSize natural = ToastPanel::naturalContentSize({longText, kCheck, true});
    // Makes sure the text is far above the minimum width of 100, so that the next check really
    // compares against the natural width.
    EXPECT_GT(natural.width(), 300);
    EXPECT_EQ(wide->contentRect().size(), QSize(natural.width(), std::max(natural.height(), 40)));
    EXPECT_EQ(wide->size(), wide->contentRect().size() + QSize(80, 80));
}

TEST_F(ToastTest, PanelSitsOnTheGivenScreenElseTheMainOneElseTheOrigin) {
    const DisplayScreen right = fakeScreen(QStringLiteral("R"), QRectF(1920, 0, 1280, 800));
    toast.show(QStringLiteral("Image copied to clipboard"), kCheck, right);
    ToastPanel* panel = toast.currentToast();
    EXPECT_EQ(panel->pos(), toastPanelPosition(QSizeF(panel->size()), right.frame).toPoint());

    toast.show(QStringLiteral("Image copied to clipboard"), kCheck, std::nullopt);
    panel = toast.currentToast();
    EXPECT_EQ(panel->pos(),
              toastPanelPosition(QSizeF(panel->size()), screens.main->frame).toPoint());

    // The list still has a screen, yet the toast goes to the origin: without a given or a main
    // screen, no other one is picked.
    screens.main.reset();
    toast.show(QStringLiteral("Image copied to clipboard"), kCheck, std::nullopt);
    EXPECT_EQ(toast.currentToast()->pos(), QPoint(0, 0));
}

TEST_F(ToastTest, GrowsInStaysAndShrinksAwayAtOnePointEightSeconds) {
    toast.show(QStringLiteral("Image copied to clipboard"), kCheck, std::nullopt);
    // A QPointer, since the panel may be deleted when its time is up; the last checks accept a
    // deleted panel as well as a hidden one.
    QPointer<ToastPanel> panel = toast.currentToast();
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_DOUBLE_EQ(panel->contentScale(), 0.5);
    EXPECT_DOUBLE_EQ(panel->contentOpacity(), 0.0);

    clock.advance(0); // the next turn starts the spring
    EXPECT_TRUE(panel->view().isVisible);
    // The highest progress has to be caught on the way, because the spring settles close to 1
    // again. The loop takes 38 steps of 16 ms and leaves the clock at 608.
    double peak = 0;
    for (int t = 0; t < 600; t += 16) {
        clock.advance(16);
        peak = std::max(peak, panel->progress());
    }
    EXPECT_GT(peak, 1.05); // a spring, not an ease: it overshoots
    EXPECT_NEAR(panel->contentScale(), 1.0, 0.01);
    EXPECT_NEAR(panel->contentOpacity(), 1.0, 0.01);

    // From here the steps aim at fixed times since the show at 0: at 1500 the view turns invisible
    // and the shrinking starts, at 1700 it is nearly done, at 1799 the window is still up and at
    // 1800 it is gone.
    clock.advance(1500 - clock.now());
    EXPECT_FALSE(panel->view().isVisible);
    clock.advance(200);
    EXPECT_LT(panel->contentScale(), 0.6); // shrinking towards its bottom edge
    EXPECT_TRUE(panel->isVisible());
    clock.advance(1799 - clock.now());
    EXPECT_TRUE(panel->isVisible());
    clock.advance(1);
    EXPECT_TRUE(!panel || !panel->isVisible());
    EXPECT_EQ(toast.currentToast(), nullptr);
}

TEST_F(ToastTest, ANewToastReplacesTheOldOneAtOnceAndKeepsItsFullTime) {
    toast.show(QStringLiteral("Image copied to clipboard"), kCheck, std::nullopt);
    QPointer<ToastPanel> first = toast.currentToast();
    clock.advance(500);
    toast.show(QStringLiteral("Failed to copy image"), QStringLiteral("xmark.circle.fill"),
               std::nullopt);
    QPointer<ToastPanel> second = toast.currentToast();
    // The old panel is already deleted when `show` returns, with no event loop or clock step in
    // between.
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // The first one's 1.8 s pass without touching the second.
    clock.advance(1799);
    EXPECT_EQ(toast.currentToast(), second.data());
    EXPECT_TRUE(second->isVisible());
    // The second toast came at 500, so it ends at 2300. The step before reached 2299 and passed
    // 1800, where a timer left over from the first toast would have closed it.
    clock.advance(1);
    EXPECT_TRUE(!second || !second->isVisible());
    EXPECT_EQ(toast.currentToast(), nullptr);
}

TEST_F(ToastTest, NeverTakesTheFocusOrThePointer) {
    QWidget window;
    window.show();
    window.activateWindow();
    // Makes the window active without relying on the window system, so the last check has a known
    // starting state.
    QApplication::setActiveWindow(&window);
    toast.show(QStringLiteral("Image copied to clipboard"), kCheck, std::nullopt);
    ToastPanel* panel = toast.currentToast();
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

TEST_F(ToastTest, EachToastAsksWhetherTheDesktopComposites) {
    // Asked per toast: a compositing manager may start or stop between two captures.
    toast.show(QStringLiteral("Image copied to clipboard"), kCheck, std::nullopt);
    EXPECT_TRUE(toast.currentToast()->testAttribute(Qt::WA_TranslucentBackground));
    compositor.composited = false;
    toast.show(QStringLiteral("Image copied to clipboard"), kCheck, std::nullopt);
    EXPECT_FALSE(toast.currentToast()->testAttribute(Qt::WA_TranslucentBackground));
    // With no translucency available the window gets a shape instead; an empty mask would mean
    // that none was set.
    EXPECT_FALSE(toast.currentToast()->mask().isEmpty());
}

TEST(ToastPanelTest, PaintsADarkCapsuleWithAWhiteIconInsideClearMargins) {
    ManualScheduler clock;
    ToastPanel panel({QStringLiteral("Image copied to clipboard"),
                      QStringLiteral("checkmark.circle.fill"), true},
                     clock, true);
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so with the transparent fill before it,
    // any alpha found below was painted by the panel's contents.
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect content = panel.contentRect();
    const QColor capsule = image.pixelColor(content.right() - 8, content.center().y());
    EXPECT_GT(capsule.alpha(), 150);
    EXPECT_LT(capsule.lightness(), 80);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0); // the margin corner: no capsule, no shadow
    int white = 0;
    // Looks only at the strip 16 to 31 from the content's left edge, where the icon lies, to keep
    // the white text out of the count. For content 40 high that is 19 rows of 16 pixels, 304 in
    // all.
    for (int y = content.top() + 10; y < content.bottom() - 10; ++y) {
        for (int x = content.left() + 16; x < content.left() + 32; ++x)
            white += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(white, 20); // the icon
}

TEST(ToastPanelTest, WithoutACompositorTheWindowIsShapedToTheCapsule) {
    ManualScheduler clock;
    ToastPanel panel(
        {QStringLiteral("No text detected"), QStringLiteral("xmark.circle.fill"), false}, clock,
        false);
    EXPECT_FALSE(panel.mask().intersects(panel.rect())); // hidden: nothing shows
    panel.setView({QStringLiteral("No text detected"), QStringLiteral("xmark.circle.fill"), true});
    // Long enough for the spring to settle, so the mask has its full size when it is read.
    clock.advance(1000);
    const QRegion shape = panel.mask();
    EXPECT_TRUE(shape.contains(panel.contentRect().center()));
    // One pixel inside the content's corner is still outside the shape, because the capsule's ends
    // are round; a mask of the plain content rectangle would fail here.
    EXPECT_FALSE(
        shape.contains(QPoint(panel.contentRect().left() + 1, panel.contentRect().top() + 1)));
    EXPECT_FALSE(shape.contains(QPoint(5, 5)));
}

} // namespace
