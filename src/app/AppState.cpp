// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppState.h"

namespace karvo {

void AppState::setShouldOpenSettings(bool on) {
    if (shouldOpenSettings_ == on)
        return;
    // Stored before the signal, so a slot reading the flag sees the new value.
    shouldOpenSettings_ = on;
    Q_EMIT shouldOpenSettingsChanged(on);
}

void AppState::setSelectedSettingsTab(SettingsTab tab) {
    if (selectedSettingsTab_ == tab)
        return;
    selectedSettingsTab_ = tab;
    Q_EMIT selectedSettingsTabChanged(tab);
}

void AppState::requestSettings(SettingsTab tab) {
    // If the flag is already up, a changed tab is still announced by its own signal.
    setSelectedSettingsTab(tab);
    setShouldOpenSettings(true);
}

} // namespace karvo
