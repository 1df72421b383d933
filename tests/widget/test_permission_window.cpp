// The permission panel: one at a time, its keys, and the state its close button leaves.
#include "app/PermissionWindow.h"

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

} // namespace
