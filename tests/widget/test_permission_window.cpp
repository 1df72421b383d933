// SPDX-License-Identifier: GPL-3.0-or-later
// The permission panel: one at a time, its keys, the state its close button leaves, its size
// and the kind of window it asks for.
#include "app/PermissionWindow.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

// Follows the permission panel from request to dismissal through its controller. shown() asks for
// the panel and hands back a QPointer, which turns null when the widget is destroyed, so a test
// can tell a hidden panel from a deleted one. opened counts the calls of the settings callback.
class PermissionWindowTest : public ::testing::Test {
protected:
    int opened = 0;
    PermissionWindowController controller{[this] { ++opened; }};

    QPointer<QWidget> shown() {
        controller.showPermissionWindow();
        QPointer<QWidget> w = controller.window();
        EXPECT_TRUE(w && w->isVisible());
        return w;
    }
};

TEST_F(PermissionWindowTest, TwoRequestsShowOnePanel) {
    const QPointer<QWidget> first = shown();
    const QPointer<QWidget> second = shown();
    EXPECT_EQ(first, second);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->findChildren<QPushButton*>().size(), 2);
}

TEST_F(PermissionWindowTest, EscapeCancelsAndReturnOpensTheSettings) {
    QPointer<QWidget> w = shown();
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(opened, 0);
    // Deferred deletion waits for an event loop and none runs here, so the posted delete is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "a dismissed panel is gone";

    w = shown();
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(controller.window(), nullptr);
}

TEST_F(PermissionWindowTest, TheCloseButtonHidesAndTheNextRequestBuildsAFreshPanel) {
    QPointer<QWidget> w = shown();
    w->close();
    EXPECT_EQ(controller.window(), w.data()) << "kept, hidden";
    EXPECT_FALSE(w->isVisible());
    // A hidden panel is replaced, not shown again, unlike the visible one that a second request
    // reuses.
    const QPointer<QWidget> fresh = shown();
    EXPECT_NE(fresh, w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(fresh);
}

TEST_F(PermissionWindowTest, ItIsAsTallAsItsContentWithNoBandAboveTheButtons) {
    QPointer<QWidget> w = shown();
    ASSERT_TRUE(w);
    const auto buttons = w->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    int contentBottom = 0;
    for (const QLabel* label : w->findChildren<QLabel*>()) {
        contentBottom = std::max(contentBottom, label->geometry().bottom());
        // Every line shows whole: wrapped labels get the height their width needs.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        }
    }
    const int buttonsTop = buttons.front()->geometry().top();
    // The layout's spacing of 20 between the steps and the buttons, and nothing more.
    EXPECT_LE(buttonsTop - contentBottom, 24) << "an empty band above the buttons";
    EXPECT_GE(buttonsTop - contentBottom, 8);
    // The bottom margin of 20 below them, and the fixed size is the content's.
    EXPECT_LE(w->height() - buttons.front()->geometry().bottom(), 24);
    EXPECT_EQ(w->width(), PermissionRequestView::panelWidth);
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a fixed panel";
    EXPECT_EQ(w->size(), w->minimumSize());
}

TEST_F(PermissionWindowTest, ADialogWithACloseButtonAndNeitherMinimiseNorMaximise) {
    QPointer<QWidget> w = shown();
    ASSERT_TRUE(w);
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_EQ(w->windowType(), Qt::Dialog);
    // The buttons stated outright, not left to the defaults of the window type.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
}

} // namespace
