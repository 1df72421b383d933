// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace karvo::update {

// The updater's conversation with the user. One dialog at a time: each call replaces the one
// shown before. Answers come back through the callbacks, at most once each.
class UpdateDialogs {
public:
    virtual ~UpdateDialogs() = default;

    virtual void showChecking(std::function<void()> onCancel) = 0;
    virtual void showUpToDate(const QString& version) = 0;
    virtual void showUpdateAvailable(const QString& version, const QString& currentVersion,
                                     const QString& releaseNotes,
                                     std::function<void(bool install)> onChoice) = 0;
    virtual void showProgress(std::uint64_t received, std::uint64_t total,
                              std::function<void()> onCancel) = 0;
    // The downloaded release goes into place: `done` of `total` files, 0 of 0 while unpacking.
    // It cannot be cancelled: once begun, the switch ends as the old or the new release.
    virtual void showInstalling(int done, int total) = 0;
    virtual void showInstalled(const QString& version,
                               std::function<void(bool restart)> onChoice) = 0;
    virtual void showError(const QString& message) = 0;
    virtual void showInformation(const QString& message) = 0;
    // Closes whatever is shown.
    virtual void close() = 0;
};

} // namespace karvo::update
