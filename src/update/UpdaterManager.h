// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/Updater.h"

#include <QObject>

#include <memory>

namespace karvo {
class Scheduler;
class RepeatingTimer;
} // namespace karvo

namespace karvo::update {

// The application's handle on its updater: starts it a second after it is made, offers the
// manual check and mirrors the updater's automatic setting and can-check flag for views.
class UpdaterManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    static constexpr int startDelayMs = 1000;
    static constexpr int pollIntervalMs = 500;
    static constexpr int refreshAfterCheckMs = 100;

    UpdaterManager(std::unique_ptr<Updater> updater, Scheduler& scheduler,
                   QObject* parent = nullptr);
    ~UpdaterManager() override;

    Updater& updater() { return *updater_; }

    bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
    void setAutomaticallyChecksForUpdates(bool on);
    bool canCheckForUpdates() const { return canCheckForUpdates_; }

    // The user's check: the updater's dialogs take over.
    void checkForUpdates();

Q_SIGNALS:
    void automaticallyChecksForUpdatesChanged(bool on);
    void canCheckForUpdatesChanged(bool can);

private:
    void refreshCanCheckForUpdates();

    std::unique_ptr<Updater> updater_;
    Scheduler& scheduler_;
    bool automaticallyChecksForUpdates_ = false;
    bool canCheckForUpdates_ = false;
    std::unique_ptr<RepeatingTimer> poll_;
};

} // namespace karvo::update
