// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "update/Updater.h"

namespace karvo::update {

class UpdateDialogs;

// The updater of builds that a package manager installs and updates: every check says so.
class PackageManagedUpdater final : public Updater {
public:
    explicit PackageManagedUpdater(UpdateDialogs& dialogs) : dialogs_(dialogs) {}

    void start() override { started_ = true; }
    void checkForUpdates() override;
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool canCheckForUpdates() const override { return started_; }

private:
    UpdateDialogs& dialogs_;
    bool started_ = false;
};

} // namespace karvo::update
