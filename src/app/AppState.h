// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace karvo {

// The tabs of the settings window, in their order.
enum class SettingsTab { general, shortcuts, about };

// What any part of the program asks of the settings window: set the tab, then raise the
// request flag; the settings scene shows the window and lowers the flag again.
class AppState final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool shouldOpenSettings() const { return shouldOpenSettings_; }
    // A request while one is pending merges with it: no second announcement.
    void setShouldOpenSettings(bool on);

    SettingsTab selectedSettingsTab() const { return selectedSettingsTab_; }
    void setSelectedSettingsTab(SettingsTab tab);

    // The requests of the menu: the tab first, then the flag.
    void requestSettings(SettingsTab tab);

    // The first run's settings window tells how to take a capture; the windows after it don't.
    bool showsFirstRunLine() const { return showsFirstRunLine_; }
    void setShowsFirstRunLine(bool on) { showsFirstRunLine_ = on; }

Q_SIGNALS:
    void shouldOpenSettingsChanged(bool on);
    void selectedSettingsTabChanged(karvo::SettingsTab tab);

private:
    bool shouldOpenSettings_ = false;
    SettingsTab selectedSettingsTab_ = SettingsTab::general;
    bool showsFirstRunLine_ = false;
};

} // namespace karvo
