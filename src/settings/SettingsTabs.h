// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/AboutTab.h"
#include "settings/GeneralTab.h"

namespace karvo {

class GlobalShortcuts;

struct SettingsTabsServices {
    GeneralTabServices general;
    GlobalShortcuts* shortcuts = nullptr;
    AboutInfo about;
    AboutTab::OpenUrl openUrl;
};

// Karvo's name, version, build number, icon and website, as the build set them.
AboutInfo karvoAboutInfo();

// Fills the settings window's three pages with the General, Shortcuts and About tabs.
void installSettingsTabs(QWidget* generalPage, QWidget* shortcutsPage, QWidget* aboutPage,
                         SettingsTabsServices services);

} // namespace karvo
