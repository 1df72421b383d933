// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/UpdaterManager.h"

#include "platform/Scheduler.h"

namespace karvo::update {

// Starts the updater one second after construction and keeps copies of its two flags for views to
// bind to. The updater does not announce changes of the can-check flag, so
// refreshCanCheckForUpdates asks for it after the start, on a 500 ms poll and 100 ms after a
// manual check. The automatic setting goes the other way, from the setter into the updater.
UpdaterManager::UpdaterManager(std::unique_ptr<Updater> updater, Scheduler& scheduler,
                               QObject* parent)
    : QObject(parent), updater_(std::move(updater)), scheduler_(scheduler) {
    automaticallyChecksForUpdates_ = updater_->automaticallyChecksForUpdates();
    canCheckForUpdates_ = updater_->canCheckForUpdates();
    scheduler_.singleShot(startDelayMs, this, [this] {
        updater_->start();
        refreshCanCheckForUpdates();
    });
    // Each tick defers its work, so that a tick never runs inside another's handler.
    poll_ = scheduler_.repeating(pollIntervalMs, this, [this] {
        scheduler_.singleShot(0, this, [this] { refreshCanCheckForUpdates(); });
    });
}

UpdaterManager::~UpdaterManager() = default;

void UpdaterManager::setAutomaticallyChecksForUpdates(bool on) {
    automaticallyChecksForUpdates_ = on;
    updater_->setAutomaticallyChecksForUpdates(automaticallyChecksForUpdates_);
    Q_EMIT automaticallyChecksForUpdatesChanged(automaticallyChecksForUpdates_);
}

void UpdaterManager::checkForUpdates() {
    updater_->checkForUpdates();
    scheduler_.singleShot(refreshAfterCheckMs, this, [this] { refreshCanCheckForUpdates(); });
}

void UpdaterManager::refreshCanCheckForUpdates() {
    const bool can = updater_->canCheckForUpdates();
    // Without this test the poll would signal views twice a second with nothing changed.
    if (can == canCheckForUpdates_)
        return;
    canCheckForUpdates_ = can;
    Q_EMIT canCheckForUpdatesChanged(can);
}

} // namespace karvo::update
