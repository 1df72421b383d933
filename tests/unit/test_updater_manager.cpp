// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ManualScheduler.h"
#include "update/PackageManagedUpdater.h"
#include "update/UpdateDialogs.h"
#include "update/UpdaterManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace karvo::update {
namespace {

struct FakeUpdater final : Updater {
    int starts = 0;
    int checks = 0;
    bool automatic = true;
    bool can = false;
    std::vector<bool> stored;

    void start() override {
        ++starts;
        can = true;
    }
    void checkForUpdates() override {
        ++checks;
        can = false; // a check runs now
    }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        automatic = on;
        stored.push_back(on);
    }
    bool canCheckForUpdates() const override { return can; }
};

struct UpdaterManagerTest : ::testing::Test {
    test::ManualScheduler clock;
    // Owned by the manager through the unique_ptr below; this raw pointer only lets tests look
    // inside, so it must not be deleted. The member order matters: clock and fake have to exist
    // before the manager is built from them.
    FakeUpdater* fake = new FakeUpdater;
    UpdaterManager manager{std::unique_ptr<Updater>(fake), clock};
    QSignalSpy canChanged{&manager, &UpdaterManager::canCheckForUpdatesChanged};
};

TEST_F(UpdaterManagerTest, StartsTheUpdaterOneSecondAfterItIsMade) {
    EXPECT_FALSE(manager.canCheckForUpdates());
    EXPECT_TRUE(manager.automaticallyChecksForUpdates());
    clock.advance(UpdaterManager::startDelayMs - 1);
    EXPECT_EQ(fake->starts, 0);
    EXPECT_FALSE(manager.canCheckForUpdates());
    clock.advance(1);
    EXPECT_EQ(fake->starts, 1);
    EXPECT_TRUE(manager.canCheckForUpdates());
    EXPECT_EQ(canChanged.size(), 1);
}

TEST_F(UpdaterManagerTest, PollsTheFlagAndAnnouncesOnlyRealChanges) {
    clock.advance(UpdaterManager::startDelayMs);
    ASSERT_EQ(canChanged.size(), 1);
    clock.advance(UpdaterManager::pollIntervalMs * 6);
    EXPECT_EQ(canChanged.size(), 1); // nothing changed, nothing said
    // Set behind the manager's back, so only a poll can notice it.
    fake->can = false;
    clock.advance(UpdaterManager::pollIntervalMs);
    EXPECT_FALSE(manager.canCheckForUpdates());
    EXPECT_EQ(canChanged.size(), 2);
}

TEST_F(UpdaterManagerTest, AManualCheckRefreshesTheFlagATenthOfASecondLater) {
    clock.advance(UpdaterManager::startDelayMs);
    // Between two polls, so that only the check's own refresh can see the change.
    clock.advance(UpdaterManager::pollIntervalMs / 4);
    // The fake's flag drops at once, yet the manager still answers true from its copy until the
    // refresh.
    manager.checkForUpdates();
    EXPECT_EQ(fake->checks, 1);
    EXPECT_TRUE(manager.canCheckForUpdates());
    // Proves the refresh only while this delay ends before the next poll is due.
    clock.advance(UpdaterManager::refreshAfterCheckMs);
    EXPECT_FALSE(manager.canCheckForUpdates());
}

TEST_F(UpdaterManagerTest, TheAutomaticSetterGoesToTheUpdaterAndIsAnnounced) {
    QSignalSpy changed(&manager, &UpdaterManager::automaticallyChecksForUpdatesChanged);
    manager.setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    // Comparing the whole list also catches a value forwarded twice.
    EXPECT_EQ(fake->stored, std::vector<bool>{false});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().toBool(), false);
}

// Errors and information land in one list, so a test sees the text but not which kind it was.
// Callbacks are dropped: no dialog here ever answers.
struct RecordingDialogs final : UpdateDialogs {
    QStringList shown;
    void showChecking(std::function<void()>) override {}
    void showUpToDate(const QString&) override {}
    void showUpdateAvailable(const QString&, const QString&, const QString&,
                             std::function<void(bool)>) override {}
    void showProgress(std::uint64_t, std::uint64_t, std::function<void()>) override {}
    void showInstalling(int, int) override {}
    void showInstalled(const QString&, std::function<void(bool)>) override {}
    void showError(const QString& m) override { shown << m; }
    void showInformation(const QString& m) override { shown << m; }
    void close() override {}
};

TEST(PackageManagedUpdaterTest, EveryCheckPointsToThePackageManager) {
    RecordingDialogs dialogs;
    test::ManualScheduler clock;
    // Dialogs and clock are declared first and so outlive the manager.
    UpdaterManager manager(std::make_unique<PackageManagedUpdater>(dialogs), clock);
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    clock.advance(UpdaterManager::startDelayMs);
    EXPECT_TRUE(manager.canCheckForUpdates());
    manager.checkForUpdates();
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral(
                  "Updates for this installation come from your system's package manager.")});
}

} // namespace
} // namespace karvo::update
