// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace karvo::update {

// What UpdaterManager needs of the thing that finds, downloads and installs new versions and
// shows its own dialogs.
class Updater {
public:
    virtual ~Updater() = default;

    // Nothing happens before this; from then on scheduled checks follow the automatic setting.
    virtual void start() = 0;
    // A check the user asked for, with dialogs for every result.
    virtual void checkForUpdates() = 0;
    // Stored by the updater itself, so that it survives a restart.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // False before start and while a check, download or install runs.
    virtual bool canCheckForUpdates() const = 0;
};

} // namespace karvo::update
