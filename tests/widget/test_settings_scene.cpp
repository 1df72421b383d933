// SPDX-License-Identifier: GPL-3.0-or-later
// The settings scene on Qt's offscreen platform: requests through AppState open, switch and
// place the one settings window.
#include "app/SettingsScene.h"
#include "app/SettingsWindow.h"
#include "support/ManualScheduler.h"

#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

// Where a window stood when it was first shown.
class ShowWatch : public QObject {
public:
    std::optional<QRect> frameAtShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !frameAtShow)
            frameAtShow = static_cast<QWidget*>(watched)->frameGeometry();
        return false;
    }
};

class SettingsSceneTest : public ::testing::Test {
protected:
    SettingsSceneTest() {
        SettingsScene::Desktop d;
        d.screens = [this] { return screens; };
        d.pointer = [this] { return pointer; };
        d.activate = [this](QWidget*) { ++activations; };
        d.useScreen = [this](QWidget* w, int index) {
            screensUsed.push_back(index);
            EXPECT_FALSE(w->isVisible()) << "its screen chosen only before it is shown";
            w->installEventFilter(&watch);
        };
        scene = std::make_unique<SettingsScene>(state, clock, std::move(d));
    }

    QList<PlacementScreen> screens = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)},
                                      {QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}};
    QPoint pointer{2500, 300};
    int activations = 0;
    std::vector<int> screensUsed;
    ShowWatch watch;
    AppState state;
    test::ManualScheduler clock;
    std::unique_ptr<SettingsScene> scene;
};

TEST_F(SettingsSceneTest, ARequestShowsTheWindowOnThePointersScreenAndIsServed) {
    state.setShouldOpenSettings(true);
    SettingsWindow* w = scene->window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Karvo Settings"));
    EXPECT_EQ(w->firstRunLine(), nullptr);
    EXPECT_EQ(w->tabs()->count(), 3);
    EXPECT_EQ(w->tabs()->tabText(2), QStringLiteral("About"));
    // On its screen and centred there before it is first shown: moved across monitors of
    // different scales while a window manager takes it in, it can keep the other's size.
    EXPECT_EQ(screensUsed, std::vector<int>{1});
    ASSERT_TRUE(watch.frameAtShow);
    EXPECT_NEAR(watch.frameAtShow->center().x(), 1920 + 960, 1);
    EXPECT_NEAR(watch.frameAtShow->center().y(), 540, 1);
    EXPECT_TRUE(state.shouldOpenSettings()) << "raised on the next turn, not at once";

    clock.advance(0);
    EXPECT_FALSE(state.shouldOpenSettings());
    EXPECT_EQ(activations, 1);
    const QRect frame = w->frameGeometry();
    EXPECT_NEAR(frame.center().x(), 1920 + 960, 1);
    EXPECT_NEAR(frame.center().y(), 540, 1);

    // Dragged elsewhere on the same screen and asked for again: it stays, and is raised.
    w->move(2000, 20);
    const QPoint dragged = w->frameGeometry().topLeft();
    state.setShouldOpenSettings(true);
    clock.advance(0);
    EXPECT_EQ(w->frameGeometry().topLeft(), dragged);
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(scene->window(), w) << "one settings window";

    // The pointer on the other screen: it follows, into that screen's free area.
    pointer = QPoint(100, 100);
    state.setShouldOpenSettings(true);
    clock.advance(0);
    EXPECT_NEAR(w->frameGeometry().center().x(), 960, 1);
    EXPECT_NEAR(w->frameGeometry().center().y(), 525, 1);
    EXPECT_EQ(screensUsed, std::vector<int>{1}) << "a shown window is only moved";
}

TEST_F(SettingsSceneTest, AboutSwitchesTheTabAndReopenKeepsIt) {
    state.setShouldOpenSettings(true);
    clock.advance(0);
    SettingsWindow* w = scene->window();
    ASSERT_NE(w, nullptr);

    state.requestSettings(SettingsTab::about);
    clock.advance(0);
    EXPECT_EQ(w->tabs()->currentIndex(), 2);
    // The program's name, whichever tab: the tab bar shows the tab.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Karvo Settings"));

    // The user picks a tab; closing and reopening shows it again.
    w->tabs()->setCurrentIndex(1);
    EXPECT_EQ(state.selectedSettingsTab(), SettingsTab::shortcuts);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Karvo Settings"));
    w->close();
    state.setShouldOpenSettings(true);
    clock.advance(0);
    w = scene->window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->tabs()->currentIndex(), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Karvo Settings"));

    state.requestSettings(SettingsTab::general);
    clock.advance(0);
    EXPECT_EQ(w->tabs()->currentIndex(), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Karvo Settings"));
}

// The first run's window tells how to take a capture, above the tabs and within their width;
// it says so once: the next window has the tabs alone.
TEST_F(SettingsSceneTest, TheFirstRunsWindowTellsHowToCaptureOnce) {
    state.setShowsFirstRunLine(true);
    state.setShouldOpenSettings(true);
    clock.advance(0);
    SettingsWindow* w = scene->window();
    ASSERT_NE(w, nullptr);
    QLabel* line = w->firstRunLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().contains(QStringLiteral("menu in the panel")))
        << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QStringLiteral("Shortcuts tab")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Karvo Settings"));
    EXPECT_EQ(w->tabs()->count(), 3);
    // Above the tabs, every line of it inside the window.
    const QRect lineArea = line->geometry();
    EXPECT_LE(lineArea.bottom(), w->tabs()->geometry().top());
    EXPECT_LE(lineArea.right(), w->width());
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    EXPECT_EQ(w->width(), 450);
    EXPECT_GT(w->height(), 260);

    w->close();
    state.setShouldOpenSettings(true);
    clock.advance(0);
    w = scene->window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->firstRunLine(), nullptr);
    EXPECT_EQ(w->size(), QSize(450, 260));
}

// A closed window is destroyed with its content, and the memory handed back once it is gone;
// the next request makes a new one, filled again, where the last one stood.
TEST(SettingsSceneLifetimeTest, ClosingDestroysTheWindowAndReopeningMakesItWhereItWas) {
    AppState state;
    test::ManualScheduler clock;
    int gone = 0;
    int filled = 0;
    SettingsScene::Desktop d;
    d.screens = [] {
        return QList<PlacementScreen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}};
    };
    d.pointer = [] { return QPoint(100, 100); };
    d.windowGone = [&gone] { ++gone; };
    int idle = 0;
    d.idleAfterWindow = [&idle] { ++idle; };
    SettingsScene scene(state, clock, std::move(d),
                        [&filled](QWidget* general, QWidget* shortcuts, QWidget* about) {
                            ++filled;
                            for (QWidget* page : {general, shortcuts, about})
                                new QLabel(page->objectName(), page);
                        });
    state.setShouldOpenSettings(true);
    clock.advance(0);
    QPointer<SettingsWindow> first = scene.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(first->page(SettingsTab::about)->findChild<QLabel*>()->text(),
              QStringLiteral("About"));
    first->move(300, 200);
    const QPoint moved = first->pos();

    // Ctrl+W closes it like the close button.
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    QTest::keyClick(first, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(scene.window(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    EXPECT_EQ(gone, 0) << "handed back only once the window is gone";
    clock.advance(0);
    EXPECT_EQ(gone, 1);

    state.setShouldOpenSettings(true);
    clock.advance(0);
    ASSERT_NE(scene.window(), nullptr);
    EXPECT_TRUE(scene.window()->isVisible());
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(scene.window()->pos(), moved) << "on the pointer's screen already: not moved";
    EXPECT_FALSE(state.shouldOpenSettings());

    // The idle release waits: a window opened again before it cancels it.
    clock.advance(SettingsScene::idleDelayMs);
    EXPECT_EQ(idle, 0);
    QPointer<SettingsWindow> second = scene.window();
    second->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 5000));
    clock.advance(0);
    EXPECT_EQ(gone, 2);
    clock.advance(SettingsScene::idleDelayMs - 1);
    EXPECT_EQ(idle, 0);
    clock.advance(1);
    EXPECT_EQ(idle, 1);
}

} // namespace
