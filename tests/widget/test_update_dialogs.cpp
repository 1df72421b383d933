// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/QtUpdateDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <optional>

namespace karvo::update {
namespace {

// Drives QtUpdateDialogs as a user would: a test shows a dialog, fetches it through current(),
// finds its widgets, sends clicks or keys, then checks the callback and what current() returns
// next. Buttons are looked up by visible label; the lookup strips & mnemonic marks from a copy of
// the text, so "&Install" matches "Install". It returns null when no label matches, which the
// installing test uses to prove there is no Cancel.
QAbstractButton* button(QWidget* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

TEST(UpdateDialogsTest, AvailableUpdateShowsTheNotesAndAnswersInstallOrLater) {
    QtUpdateDialogs dialogs;
    for (const bool install : {true, false}) {
        // Empty until the callback runs, so a lost answer fails in both rounds; a plain bool
        // starting at false would pass for Later.
        std::optional<bool> answer;
        dialogs.showUpdateAvailable(QStringLiteral("0.2.0"), QStringLiteral("0.1.0"),
                                    QStringLiteral("Faster captures."),
                                    [&answer](bool yes) { answer = yes; });
        QDialog* shown = dialogs.current();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        auto* notes = shown->findChild<QTextBrowser*>(QStringLiteral("releaseNotes"));
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->toPlainText(), QStringLiteral("Faster captures."));
        QAbstractButton* b =
            button(shown, install ? QStringLiteral("Install") : QStringLiteral("Later"));
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(answer, install);
        // Checked with no event loop wait, so the click itself must clear current().
        EXPECT_EQ(dialogs.current(), nullptr);
    }
}

TEST(UpdateDialogsTest, ProgressMovesOneBarAndCancelAnswersOnce) {
    QtUpdateDialogs dialogs;
    int cancels = 0;
    dialogs.showProgress(0, 1000, [&cancels] { ++cancels; });
    QDialog* shown = dialogs.current();
    ASSERT_TRUE(shown);
    dialogs.showProgress(500, 1000, [&cancels] { ++cancels; });
    EXPECT_EQ(dialogs.current(), shown); // the same dialog, further along
    auto* bar = shown->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), bar->maximum() / 2);
    QTest::mouseClick(button(shown, QStringLiteral("Cancel")), Qt::LeftButton);
    // Both callbacks raise the same counter, so 1 means a single call in total, whichever of them
    // ran.
    EXPECT_EQ(cancels, 1);
}

TEST(UpdateDialogsTest, InstallingShowsABusyBarThenTheFilesAndNoCancel) {
    QtUpdateDialogs dialogs;
    dialogs.showInstalling(0, 0);
    QDialog* shown = dialogs.current();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    auto* bar = shown->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // percentage.
    EXPECT_EQ(bar->maximum(), 0); // busy while the archive unpacks
    dialogs.showInstalling(3, 12);
    EXPECT_EQ(dialogs.current(), shown);
    EXPECT_EQ(bar->maximum(), 12);
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(button(shown, QStringLiteral("Cancel")), nullptr);
    // Escape rejects a QDialog by default, so this dialog has to refuse it to stay current and
    // visible.
    QTest::keyClick(shown, Qt::Key_Escape);
    EXPECT_EQ(dialogs.current(), shown);
    EXPECT_TRUE(shown->isVisible());
    dialogs.showInstalled(QStringLiteral("0.2.0"), [](bool) {});
    EXPECT_NE(dialogs.current(), shown);
}

TEST(UpdateDialogsTest, EachDialogReplacesTheOneBefore) {
    QtUpdateDialogs dialogs;
    bool cancelled = false;
    dialogs.showChecking([&cancelled] { cancelled = true; });
    // QPointer turns null when the dialog is destroyed, so the wait below can watch for deletion
    // without a dangling pointer.
    QPointer<QDialog> checking = dialogs.current();
    dialogs.showError(QStringLiteral("The update feed is larger than 1 MB: refused."));
    // Waiting processes events, which lets a deferred delete run; cancelled is then checked after
    // destruction too.
    ASSERT_TRUE(QTest::qWaitFor([&checking] { return checking.isNull(); }, 5000));
    EXPECT_FALSE(cancelled); // replacing is not the user's cancel
    auto* box = qobject_cast<QMessageBox*>(dialogs.current());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("The update feed is larger than 1 MB: refused."));
    dialogs.close();
    EXPECT_EQ(dialogs.current(), nullptr);
}

} // namespace
} // namespace karvo::update
