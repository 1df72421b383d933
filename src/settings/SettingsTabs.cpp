// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsTabs.h"

#include "settings/ShortcutsTab.h"

#include <QVBoxLayout>

namespace karvo {
namespace {

// Puts the General, Shortcuts and About tabs into pages the caller provides. installSettingsTabs
// builds each tab as a child of its page, which then owns it, and fill adds it without outer
// margins, reusing a layout the page already has.
void fill(QWidget* page, QWidget* content) {
    auto* layout = page->layout() ? page->layout() : new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

} // namespace

AboutInfo karvoAboutInfo() {
    AboutInfo info;
    info.name = QStringLiteral("Karvo");
    info.version = QStringLiteral(KARVO_VERSION);
    info.build = QStringLiteral(KARVO_BUILD_NUMBER);
    // Our own artwork, built in: the same as the installed one, without an icon-theme lookup.
    info.icon = QIcon(QStringLiteral(":/karvo/app/" KARVO_APP_ID ".svg"));
    // Strict parsing leaves a malformed address as an invalid QUrl instead of repairing it.
    info.website = QUrl(QStringLiteral(KARVO_HOMEPAGE), QUrl::StrictMode);
    return info;
}

void installSettingsTabs(QWidget* generalPage, QWidget* shortcutsPage, QWidget* aboutPage,
                         SettingsTabsServices services) {
    fill(generalPage, new GeneralTab(std::move(services.general), generalPage));
    // services.shortcuts must not be null here, and must outlive the tab, which keeps a reference.
    fill(shortcutsPage, new ShortcutsTab(*services.shortcuts, shortcutsPage));
    fill(aboutPage,
         new AboutTab(std::move(services.about), std::move(services.openUrl), aboutPage));
}

} // namespace karvo
