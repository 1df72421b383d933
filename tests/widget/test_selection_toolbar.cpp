// SPDX-License-Identifier: GPL-3.0-or-later
// The floating toolbar driven by real mouse events on a manual clock: the host's flags and
// callbacks, the colour pick, the tooltip, the palette and the press rules.
#include "support/ToolbarTestSupport.h"

#include "toolbar/ColorPalette.h"
#include "toolbar/ToolbarUnderlay.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::toolbar;

namespace {

// Two views of the same state are compared here: flags() asks the toolbar's host object,
// shownActive() asks the buttons on screen. A test that expects both to match also proves that a
// refresh got as far as the widgets.
class SelectionToolbarTest : public ::testing::Test, protected karvo::test::ToolbarFixture {
protected:
    // The order is pointer, rectangle, line, arrow, text, and every expected array in these tests
    // is written in it.
    std::array<bool, 5> flags() const {
        return {bar->isCursorActive(), bar->isRectangleActive(), bar->isLineActive(),
                bar->isArrowActive(), bar->isTextActive()};
    }
    // Relies on the first five entries of items being the tools in the order flags() uses;
    // reordering items would make the two arrays disagree with no change in the toolbar.
    std::array<bool, 5> shownActive() const {
        std::array<bool, 5> shown{};
        for (std::size_t i = 0; i < 5; ++i)
            shown[i] = view()->button(items[i])->isActive();
        return shown;
    }
};

// The starting state, also expected after clicks that no owner has answered by setting a flag.
constexpr std::array<bool, 5> pointerOnly{true, false, false, false, false};

// Nothing is clicked or set beforehand, so these are the defaults an owner gets before it wires a
// single callback.
TEST_F(SelectionToolbarTest, StartsWithThePointerActiveAndRedBeforeAnyCallback) {
    EXPECT_EQ(flags(), pointerOnly);
    EXPECT_EQ(shownActive(), pointerOnly);
    EXPECT_EQ(bar->selectedColor, QColor(255, 59, 48));
    EXPECT_EQ(bar->activeTool(), ToolbarTool::pointer);
    EXPECT_FALSE(view()->isPaletteOpen());
    EXPECT_FALSE(view()->tooltip());
}

// A toolbar made with Build::later has no view until buildContent() runs. Until then it reports a
// provisional size of 150 by 48, and updateContent() has to tolerate the missing view without
// counting a refresh.
TEST_F(SelectionToolbarTest, BuildsOnceAndTakesItsContentsSize) {
    SelectionToolbar later(&layer, scheduler, SelectionToolbar::Build::later);
    EXPECT_FALSE(later.isBuilt());
    EXPECT_EQ(later.hostingView(), nullptr);
    EXPECT_EQ(later.sizeHint(), QSize(150, 48));
    later.updateContent(); // nothing to update yet
    EXPECT_EQ(later.contentUpdates(), 0);

    later.buildContent();
    SelectionToolbarView* content = later.hostingView();
    // Building twice must keep the first view: the pointer comparison catches a replacement, and
    // the child count catches a second view left beside it.
    later.buildContent();
    EXPECT_TRUE(later.isBuilt());
    EXPECT_EQ(later.hostingView(), content);
    EXPECT_EQ(later.findChildren<SelectionToolbarView*>().size(), 1);
    // 5 tools, colour, copy and close at 28, 3 dividers of 3, 10 gaps of 12, padding 12 + 12.
    EXPECT_EQ(later.sizeHint(), QSize(377, 40));
    // Shown before resizing because Qt delivers a resize event at once only to a visible widget; a
    // hidden one gets it later, and the content's geometry would still be the old one here.
    later.show();
    later.resize(500, 60);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 500, 60)) << "the content fills the toolbar";
}

// Refreshes are counted against a starting value, since building the toolbar may already have
// caused some. The setters do not compare old and new values, so callers pay one refresh per
// assignment.
TEST_F(SelectionToolbarTest, EveryFlagAssignmentRefreshesTheContentOnce) {
    const int before = bar->contentUpdates();
    bar->setRectangleActive(true);
    EXPECT_EQ(bar->contentUpdates(), before + 1);
    bar->setRectangleActive(true); // the same value still refreshes
    EXPECT_EQ(bar->contentUpdates(), before + 2);
    // Choosing a tool assigns all five flags, each with its own refresh, so the count goes from
    // before + 2 to before + 7.
    bar->setActiveTool(ToolbarTool::arrow);
    EXPECT_EQ(bar->contentUpdates(), before + 7);
    // This is a plain field, not a setter, so the view learns of a new colour only with a later
    // refresh.
    bar->selectedColor = QColor(0, 122, 255);
    EXPECT_EQ(bar->contentUpdates(), before + 7) << "the colour alone does not refresh";
    EXPECT_EQ(view()->content().isActive, (std::array<bool, 5>{false, false, false, true, false}));
    EXPECT_EQ(shownActive(), (std::array<bool, 5>{false, false, false, true, false}));
    // The toolbar shows whatever combination it is given.
    bar->setLineActive(true);
    EXPECT_EQ(shownActive(), (std::array<bool, 5>{false, false, true, true, false}));
    // Line and arrow are now both on. With two flags set there is no single tool to name, so the
    // result is empty rather than the first or the latest one.
    EXPECT_EQ(bar->activeTool(), std::nullopt);
}

// The toolbar reports clicks and leaves the decision to its owner. If a button set its own flag,
// the bar could show a tool that the editor had refused.
TEST_F(SelectionToolbarTest, AToolButtonOnlyFiresItsCallback) {
    click(Item::rectangle); // no callback: nothing changes
    EXPECT_EQ(flags(), pointerOnly);
    EXPECT_EQ(shownActive(), pointerOnly);

    std::vector<std::string> fired;
    bar->onCursor = [&] { fired.push_back("cursor"); };
    bar->onRectangle = [&] { fired.push_back("rectangle"); };
    bar->onLine = [&] { fired.push_back("line"); };
    bar->onArrow = [&] { fired.push_back("arrow"); };
    bar->onText = [&] { fired.push_back("text"); };
    bar->onCopy = [&] { fired.push_back("copy"); };
    bar->onClose = [&] { fired.push_back("close"); };
    bar->onColorSelected = [&](const QColor&) { fired.push_back("colour"); };
    // The colour button is left out because it opens the palette instead of firing a callback. The
    // other seven are clicked in the order of items, which is the order expected below.
    for (Item item : items)
        if (item != Item::color)
            click(item);
    EXPECT_EQ(fired, (std::vector<std::string>{"cursor", "rectangle", "line", "arrow", "text",
                                               "copy", "close"}));
    EXPECT_EQ(flags(), pointerOnly);
    EXPECT_EQ(shownActive(), pointerOnly) << "active only once the editor says so";

    // The pointer's flag is cleared by hand because setting one flag leaves the others alone;
    // without this line two buttons would look active.
    bar->setCursorActive(false);
    bar->setRectangleActive(true);
    EXPECT_EQ(shownActive(), (std::array<bool, 5>{false, true, false, false, false}));
}

// A button's action can still be held by someone when the toolbar is destroyed. Calling it then
// must neither reach the owner's callbacks nor touch the deleted host.
TEST_F(SelectionToolbarTest, ActionsAfterTheHostIsGoneDoNothing) {
    int calls = 0;
    bar->onRectangle = [&] { ++calls; };
    bar->onColorSelected = [&](const QColor&) { ++calls; };
    // Copied by value, because the view and its content are gone after bar.reset() and a reference
    // would dangle.
    const ToolbarContent content = view()->content();
    bar.reset();
    content.onRectangle();
    content.onColorSelected(QColor(0, 122, 255));
    // Gives anything the toolbar had left on the scheduler, such as a postponed refresh, its
    // chance to run after the destruction.
    scheduler.advance(100);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(layer.findChildren<ToolbarUnderlay*>().isEmpty()) << "its decorations went too";
}

TEST_F(SelectionToolbarTest, AColourPickIsRecordedBeforeItIsReportedAndShownAfterTheEvent) {
    std::vector<QColor> seen;
    // Stores the reported colour and then the host's own field. Two equal entries show that the
    // field was already written when the callback ran, so an owner may read either.
    bar->onColorSelected = [&](const QColor& c) {
        seen.push_back(c);
        seen.push_back(bar->selectedColor);
    };
    click(Item::color);
    ASSERT_TRUE(view()->isPaletteOpen());
    ColorPalettePopover* palette = view()->colorPalette();
    ASSERT_NE(palette, nullptr);
    // Lets the fade-in finish, so the swatch is clicked on a fully open palette.
    scheduler.advance(200);
    const QColor blue(0, 122, 255);
    QTest::mouseClick(palette->swatch(4), Qt::LeftButton);
    EXPECT_EQ(seen, (std::vector<QColor>{blue, blue})) << "fired once, with the colour recorded";
    EXPECT_FALSE(view()->isPaletteOpen());
    // The refresh is queued on the scheduler instead of running inside the click. Advancing by 0
    // runs what is already due without moving the time, and only then does the view's content turn
    // blue.
    EXPECT_EQ(view()->content().selectedColor, QColor(255, 59, 48)) << "not before the next turn";
    scheduler.advance(0);
    EXPECT_EQ(view()->content().selectedColor, blue);
    // isPaletteOpen() turns false at the click, but the widget stays visible while it fades;
    // hidden is a later state than closed.
    scheduler.advance(200);
    EXPECT_TRUE(palette->isHidden()) << "faded out";
}

TEST_F(SelectionToolbarTest, TheColourButtonOpensAndClosesThePaletteAndFiresNothing) {
    int fired = 0;
    bar->onColorSelected = [&](const QColor&) { ++fired; };
    click(Item::color);
    ASSERT_TRUE(view()->isPaletteOpen());
    ColorPalettePopover* palette = view()->colorPalette();
    // Under the button, its arrow on the button's bottom edge, centred on it.
    const QRectF dot(frameInLayer(Item::color));
    EXPECT_TRUE(palette->opensBelow());
    // The expected tip uses QRectF because QRect::bottom() is one less than the true edge: for a
    // button 28 high with its top at 100, QRect gives 127 and QRectF gives 128.
    EXPECT_EQ(palette->arrowTip(), QPointF(dot.center().x(), dot.bottom()));
    EXPECT_DOUBLE_EQ(palette->opacity(), 0);
    // One frame of 16 ms beyond the duration, so that the last animation step has surely run and
    // the opacity is exactly 1.
    scheduler.advance(motion::paletteTiming.durationMs + 16);
    EXPECT_DOUBLE_EQ(palette->opacity(), 1);

    // Clicks through the layer at the button's place, not on the button directly, so whatever the
    // open palette puts on top takes part in the test.
    clickLayer(dot.center().toPoint());
    EXPECT_FALSE(view()->isPaletteOpen());
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(layer.presses.empty());
}

TEST_F(SelectionToolbarTest, AClickOutsideTheOpenPaletteOnlyClosesIt) {
    int fired = 0;
    bar->onRectangle = [&] { ++fired; };
    click(Item::color);
    scheduler.advance(200);
    clickLayer({600, 350}); // the editor's view, far from the bar
    EXPECT_FALSE(view()->isPaletteOpen());
    EXPECT_TRUE(layer.presses.empty()) << "the press that closes it reaches nothing else";
    // The bar's own space between two buttons counts as outside too.
    click(Item::color);
    // From the button's last pixel, 6 to the right stays inside the 12 wide gap, and 14 down is
    // half of the button's 28.
    clickLayer(frameInLayer(Item::line).topRight() + QPoint(6, 14));
    EXPECT_FALSE(view()->isPaletteOpen());
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(layer.presses.empty());
    // Closed, the layer gets its presses again.
    scheduler.advance(200);
    clickLayer({600, 350});
    EXPECT_EQ(layer.presses.size(), 1u);
}

TEST_F(SelectionToolbarTest, WithThePaletteOpenTheButtonsHoverAndAClickActsAndClosesIt) {
    std::vector<std::string> fired;
    bar->onRectangle = [&] { fired.push_back("rectangle"); };
    bar->onText = [&] { fired.push_back("text"); };
    bar->onCopy = [&] { fired.push_back("copy"); };
    bar->onClose = [&] { fired.push_back("close"); };
    struct Case {
        Item item;
        const char* fires;
        const char* tooltip; // empty for none
    };
    for (const Case& c : {Case{Item::rectangle, "rectangle", "R"}, Case{Item::text, "text", "T"},
                          Case{Item::copy, "copy", ""}, Case{Item::close, "close", ""}}) {
        SCOPED_TRACE(info(c.item).name);
        fired.clear();
        // Parks the pointer away from the bar first, so the hover and tooltip of the previous case
        // cannot satisfy this one.
        moveTo({700, 350});
        click(Item::color);
        scheduler.advance(200);
        ASSERT_TRUE(view()->isPaletteOpen());
        // The pointer as the layer sees it: the button on top where it is, not the palette's
        // catch-all.
        const QPoint centre = frameInLayer(c.item).center();
        // childAt() returns the topmost child at a point. If the palette's covering widget were
        // above the bar here, the buttons would get neither hover nor clicks while it is open.
        EXPECT_EQ(layer.childAt(centre), button(c.item));
        moveTo(centre);
        scheduler.advance(200);
        EXPECT_TRUE(button(c.item)->isHovered());
        EXPECT_DOUBLE_EQ(button(c.item)->look(Qt::red).hover, 1);
        EXPECT_EQ(view()->tooltip() ? view()->tooltip()->text.toStdString() : std::string(),
                  c.tooltip);
        clickLayer(centre);
        EXPECT_EQ(fired, std::vector<std::string>{c.fires});
        EXPECT_FALSE(view()->isPaletteOpen());
        EXPECT_TRUE(layer.presses.empty());
    }
    // The colour button still only toggles it.
    click(Item::color);
    ASSERT_TRUE(view()->isPaletteOpen());
    clickLayer(frameInLayer(Item::color).center());
    EXPECT_FALSE(view()->isPaletteOpen());
}

TEST_F(SelectionToolbarTest, PressesOnTheOpenPaletteNeverReachTheViewBelow) {
    click(Item::color);
    scheduler.advance(200);
    // In the layer's coordinates, so its points can be clicked as they are. The first click lands
    // 12 + 28 + 4 = 44 from the left: past the padding and the first swatch, 4 into the space
    // after it.
    const QRectF body = view()->colorPalette()->bodyRect();
    // Between the first two swatches, and on the padding below them.
    clickLayer(QPoint(qRound(body.left() + 12 + 28 + 4), qRound(body.top() + 24)));
    clickLayer(QPoint(qRound(body.center().x()), qRound(body.bottom() - 4)));
    EXPECT_TRUE(view()->isPaletteOpen());
    // Its shadow's margin counts as outside: it closes.
    clickLayer(QPoint(qRound(body.left() - 4), qRound(body.center().y())));
    EXPECT_FALSE(view()->isPaletteOpen());
    EXPECT_TRUE(layer.presses.empty());
}

TEST_F(SelectionToolbarTest, PressesOnTheBarNeverReachTheViewBelow) {
    // Lies wholly between two buttons: with the line button's left edge at 100, right() is 127, so
    // this covers 129 to 134 while the 12 wide gap runs from 128 to 139.
    const QRect gap(frameInLayer(Item::line).right() + 2, frameInLayer(Item::line).top(), 6, 28);
    clickLayer(gap.center());
    // Half way into the 12 wide left padding and half way down the 40 high bar, where there is no
    // button to take the press.
    clickLayer(QPoint(barOrigin.x() + 6, barOrigin.y() + 20));
    clickLayer(frameInLayer(Item::copy).center());
    EXPECT_TRUE(layer.presses.empty());
}

TEST_F(SelectionToolbarTest, TheTooltipFollowsTheHoveredToolAndFades) {
    hover(Item::rectangle);
    ASSERT_TRUE(view()->tooltip());
    EXPECT_EQ(view()->tooltip()->text, QStringLiteral("R"));
    // The tooltip's rect is in the coordinates of the button's parent, whereas the underlay's
    // tooltipRect() further down is compared in the layer's.
    EXPECT_EQ(view()->tooltip()->rect, QRectF(button(Item::rectangle)->geometry()));
    EXPECT_DOUBLE_EQ(view()->tooltipOpacity(), 0);
    scheduler.advance(48); // 0.12 s ease-in-out: a little under half at 0.4
    EXPECT_GT(view()->tooltipOpacity(), 0.1);
    EXPECT_LT(view()->tooltipOpacity(), 0.5);
    // 48 + 80 = 128 ms, the first multiple of a 16 ms frame beyond the 120 ms fade.
    scheduler.advance(80);
    EXPECT_DOUBLE_EQ(view()->tooltipOpacity(), 1);
    // Centred under the button, 22 points below its bottom edge, outside the bar.
    const QRectF frame(frameInLayer(Item::rectangle));
    const QRectF tip = view()->underlay()->tooltipRect();
    EXPECT_DOUBLE_EQ(tip.center().x(), frame.center().x());
    EXPECT_DOUBLE_EQ(tip.center().y(), frame.top() + 28 + 22);
    EXPECT_GT(tip.top(), QRectF(bar->geometry()).bottom());

    // Empty bar space between two tools: fades out.
    moveTo(frameInLayer(Item::rectangle).topRight() + QPoint(6, 14));
    // The tooltip itself is cleared at once and only its opacity lags behind: after 64 of 120 ms
    // it is still partly visible, after 128 it is gone.
    EXPECT_FALSE(view()->tooltip());
    scheduler.advance(64);
    EXPECT_GT(view()->tooltipOpacity(), 0);
    scheduler.advance(64);
    EXPECT_DOUBLE_EQ(view()->tooltipOpacity(), 0);

    // Another tool: its own letter at its own place, fading in.
    hover(Item::text);
    ASSERT_TRUE(view()->tooltip());
    EXPECT_EQ(view()->tooltip()->text, QStringLiteral("T"));
    scheduler.advance(128);
    EXPECT_DOUBLE_EQ(view()->underlay()->tooltipRect().center().x(),
                     QRectF(frameInLayer(Item::text)).center().x());

    // Copy and close show none; the one shown fades out.
    for (Item item : {Item::copy, Item::close, Item::color}) {
        // Starts each round from a fully shown tooltip; otherwise the zero opacity at the end
        // would prove nothing about fading out.
        hover(Item::arrow);
        scheduler.advance(128);
        hover(item);
        EXPECT_FALSE(view()->tooltip());
        scheduler.advance(128);
        EXPECT_DOUBLE_EQ(view()->tooltipOpacity(), 0);
    }
}

TEST_F(SelectionToolbarTest, OnlyOneTooltipAtATime) {
    hover(Item::line);
    scheduler.advance(30);
    // Only 30 of the 120 ms have passed, so the change falls in the middle of a fade. The new
    // letter must take over in the same underlay instead of getting a second one.
    hover(Item::arrow); // before the first has faded in
    scheduler.advance(128);
    EXPECT_EQ(view()->tooltip()->text, QStringLiteral("A"));
    EXPECT_EQ(layer.findChildren<ToolbarUnderlay*>().size(), 1);
    EXPECT_DOUBLE_EQ(view()->underlay()->tooltipRect().center().x(),
                     QRectF(frameInLayer(Item::arrow)).center().x());
}

TEST_F(SelectionToolbarTest, APressedButtonShrinksAndComesBack) {
    ToolbarButton* b = button(Item::copy);
    QTest::mousePress(b, Qt::LeftButton);
    EXPECT_TRUE(b->look(Qt::red).isPressed);
    QTest::mouseRelease(b, Qt::LeftButton);
    EXPECT_FALSE(b->look(Qt::red).isPressed);
}

TEST_F(SelectionToolbarTest, TheActiveLookSpringsInAndHoverEasesIn) {
    ToolbarButton* b = button(Item::line);
    bar->setLineActive(true);
    EXPECT_DOUBLE_EQ(b->look(Qt::red).active, 0);
    double highest = 0;
    // Samples each of the 30 frames, because the overshoot is a brief peak that a single look at
    // the end would miss. For a damping fraction of 0.7 theory gives a peak of about 1.046, hence
    // the bounds of 1.0 and 1.1.
    for (int t = 0; t < 480; t += 16) {
        scheduler.advance(16);
        highest = std::max(highest, b->look(Qt::red).active);
    }
    EXPECT_GT(highest, 1.0) << "a damping fraction of 0.7 overshoots a little";
    EXPECT_LT(highest, 1.1);
    // The spring must end on exactly 1, not merely close to it.
    scheduler.advance(100);
    EXPECT_DOUBLE_EQ(b->look(Qt::red).active, 1);

    hover(Item::copy);
    scheduler.advance(48); // half of 0.1 s, ease-in: well under half
    const double halfway = button(Item::copy)->look(Qt::red).hover;
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 0.45);
    // 48 + 64 = 112 ms, the first whole frame after the 100 ms hover animation; at 96 ms it would
    // still be running.
    scheduler.advance(64);
    EXPECT_DOUBLE_EQ(button(Item::copy)->look(Qt::red).hover, 1);
}

TEST_F(SelectionToolbarTest, ButtonsHaveAccessibleNamesAndTheBarIsAToolBar) {
    struct Expected {
        Item item;
        const char* name;
        const char* description;
    };
    for (const Expected& e :
         {Expected{Item::pointer, "Pointer", "Press V"},
          Expected{Item::rectangle, "Rectangle", "Press R"},
          Expected{Item::line, "Line", "Press L"}, Expected{Item::arrow, "Arrow", "Press A"},
          Expected{Item::text, "Text", "Press T"},
          Expected{Item::copy, "Copy", "Copy the selection"},
          Expected{Item::close, "Close", "End the capture"}}) {
        // Qt owns and caches the interface it returns, so the test must not delete it.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button(e.item));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(e.name));
        EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(e.description));
    }
    QAccessibleInterface* barInterface = QAccessible::queryAccessibleInterface(view());
    ASSERT_NE(barInterface, nullptr);
    EXPECT_EQ(barInterface->role(), QAccessible::ToolBar);
    // Five tools, colour, copy and close: the three dividers must not appear as children to a
    // screen reader.
    EXPECT_EQ(barInterface->childCount(), 8);
}

TEST_F(SelectionToolbarTest, ButtonsNeverTakeTheKeyboardFocus) {
    // The editor keeps the keys while the bar is used.
    click(Item::color);
    for (Item item : items)
        EXPECT_EQ(button(item)->focusPolicy(), Qt::NoFocus);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(view()->colorPalette()->swatch(i)->focusPolicy(), Qt::NoFocus);
}

TEST_F(SelectionToolbarTest, UpdatesKeepTheOpenPaletteAndTheTooltip) {
    hover(Item::line);
    click(Item::color);
    ASSERT_TRUE(view()->isPaletteOpen());
    // Five refreshes from here and one from the next line: a refresh must update the view in
    // place, since rebuilding it would close the palette under the user's pointer.
    bar->setActiveTool(ToolbarTool::arrow);
    bar->updateContent();
    EXPECT_TRUE(view()->isPaletteOpen());
    EXPECT_EQ(view()->colorPalette()->selectedColor(), QColor(255, 59, 48));
}

TEST_F(SelectionToolbarTest, TheSchemeFollowsTheBackdropBehindTheBarNotThePalette) {
    // The desktop's palette says dark; only the pixels behind the bar count.
    QPalette dark = layer.palette();
    // A decoy: if the scheme were taken from the widget palette, each light case below would come
    // out dark.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    layer.setPalette(dark);
    struct Case {
        const char* what;
        QColor behindBar;
        bool isDark;
        // Painted from a frozen screen of a depth-24 X server: RGB32 with the fourth byte 0.
        bool undefinedFourthByte = false;
    };
    // The light cases go down to about 120 and the dark ones up to 18, so the exact point of the
    // switch between them is not pinned.
    for (const Case& c :
         {Case{"white", Qt::white, false}, Case{"light grey", QColor(200, 200, 200), false},
          Case{"dimmed white", QColor(128, 128, 128), false},
          Case{"dimmed dark desktop", QColor(15, 15, 18), true}, Case{"black", Qt::black, true},
          Case{"dimmed dark screen of an X server", QColor(15, 15, 18), true, true},
          Case{"dimmed light screen of an X server", QColor(120, 120, 121), false, true}}) {
        SCOPED_TRACE(c.what);
        // Only the band the bar sits on has the colour: the rest of the layer is the opposite.
        const QColor elsewhere = c.isDark ? QColor(Qt::white) : QColor(Qt::black);
        QImage frozen(layer.size(), QImage::Format_RGB32);
        {
            // The inner scope ends the painter before the loop below writes to the same image's
            // pixels directly.
            QPainter p(&frozen);
            p.fillRect(frozen.rect(), elsewhere);
            p.fillRect(QRect(0, barOrigin.y(), 800, 40), c.behindBar);
        }
        // Clears the top byte and keeps the colour: 0xff0f0f12 becomes 0x000f0f12. Code that read
        // that byte as alpha would take the pixel for fully transparent.
        for (int y = 0; c.undefinedFourthByte && y < frozen.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(frozen.scanLine(y));
            for (int x = 0; x < frozen.width(); ++x)
                line[x] &= 0x00ffffffu;
        }
        // Refers to this round's image, which dies with the round, so another backdrop has to be
        // set before the layer is painted again.
        layer.paintBackdrop = [&frozen](QPainter& p, const QRect& r) {
            p.setClipRect(r);
            p.drawImage(r, frozen, r); // one to one, as the editor copies its frozen screen
        };
        createToolbar();
        EXPECT_EQ(view()->scheme().isDark, c.isDark);
        EXPECT_EQ(view()->scheme().primary.lightness() > 128, c.isDark)
            << "white ink on dark glass";
        EXPECT_LT(view()->scheme().secondary.alphaF(), view()->scheme().primary.alphaF())
            << "resting labels fainter than hovered ones";
    }
    // What is behind changes (the veil fades in over a light screen): the scheme follows.
    layer.paintBackdrop = [](QPainter& p, const QRect& r) { p.fillRect(r, Qt::white); };
    createToolbar();
    ASSERT_FALSE(view()->scheme().isDark);
    layer.paintBackdrop = [](QPainter& p, const QRect& r) { p.fillRect(r, QColor(10, 10, 10)); };
    // The same toolbar re-reads what is behind it; a changed backdrop does not call for a new one.
    bar->refreshBackdrop();
    EXPECT_TRUE(view()->scheme().isDark);
}

TEST_F(SelectionToolbarTest, TheTooltipFlipsAboveTheBarWhereTheLayerEndsBelowIt) {
    // The tooltip reaches 34 below the bar's top edge plus its height, 26 above it flipped.
    struct Case {
        const char* what;
        int layerHeight;
        int barTop;
        bool above;
    };
    // Under the 40 high bar these leave 260, 40, 8 and 20. Only the third is too tight below with
    // room above, so only it flips; the last has just 10 above as well, and below is the fallback.
    for (const Case& c :
         {Case{"room below", 400, 100, false}, Case{"just room below", 400, 320, false},
          Case{"at the bottom edge", 400, 352, true},
          Case{"no room either way: below", 70, 10, false}}) {
        SCOPED_TRACE(c.what);
        layer.resize(800, c.layerHeight);
        createToolbar();
        bar->move(100, c.barTop);
        hover(Item::arrow);
        scheduler.advance(200);
        const QRectF tip = view()->underlay()->tooltipRect();
        ASSERT_FALSE(tip.isEmpty());
        // The button's geometry is relative to the bar, so the bar's position is added to compare
        // it with the tooltip in the layer.
        const QRectF frame(button(Item::arrow)->geometry().translated(bar->pos()));
        EXPECT_DOUBLE_EQ(tip.center().x(), frame.center().x());
        EXPECT_DOUBLE_EQ(tip.center().y(), c.above ? frame.top() - 22 : frame.bottom() + 22);
        if (c.above) {
            EXPECT_LT(tip.bottom(), bar->geometry().top());
            EXPECT_GE(tip.top(), 0);
        }
        // The 70 high layer is exempt, as its tooltip fits on neither side.
        if (c.layerHeight == 400) {
            EXPECT_LE(tip.bottom(), c.layerHeight) << "cut off at the layer's edge";
        }
        // The underlay that paints it holds it whole.
        EXPECT_TRUE(QRectF(view()->underlay()->geometry()).contains(tip));
        // Takes the pointer off the bar and lets the tooltip fade, so the next case starts without
        // one.
        moveTo({700, 5});
        scheduler.advance(200);
    }
}

TEST_F(SelectionToolbarTest, TheGlassFollowsATooltipThatFlipsAfterTheLayerGotShorter) {
    // Placed with room below, the glass covers the tooltips' side below the bar only.
    layer.resize(800, 400);
    createToolbar();
    bar->move(100, 320);
    // The layer ends closer under the bar without the bar moving: the next tooltip flips above
    // and has glass behind it, not the texture's far edge wrapped round.
    layer.resize(800, 360);
    // The bar now ends at 320 + 40 = 360, exactly at the layer's edge, so nothing is left below.
    // Only the hover happens after the resize, so it has to bring the glass up to date.
    hover(Item::arrow);
    scheduler.advance(200);
    const QRectF tip = view()->underlay()->tooltipRect();
    ASSERT_FALSE(tip.isEmpty());
    ASSERT_LT(tip.bottom(), bar->geometry().top()) << "flipped above";
    // The glass area is relative to the bar and the tooltip to the layer, hence the shift by the
    // bar's position; above the bar its y is negative.
    EXPECT_TRUE(view()->material().area.contains(tip.translated(-QPointF(bar->pos()))));
}

} // namespace
