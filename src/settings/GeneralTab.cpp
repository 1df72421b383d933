// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/GeneralTab.h"

#include "core/Log.h"
#include "preferences/Preferences.h"
#include "settings/Badge.h"
#include "settings/FolderChooser.h"
#include "settings/LoginItem.h"
#include "settings/SettingsRow.h"
#include "settings/ToggleSwitch.h"
#include "update/UpdaterManager.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace karvo {
namespace {

// Builds the general settings page and carries each change to the service behind it. The
// constructor fills the controls from the current values before it connects their signals, so
// building the page writes nothing back. After that a toggle or a click reaches the preferences,
// the login item or the updater manager, and errors reported by the first two go to the log. Where
// code sets a connected switch, its signals are blocked, so that this isn't taken for the user's
// change. The services are used without a null check and must be set; only the showInMenuBar
// callback may be empty.
constexpr int folderButtonTextWidth = 150;

ToggleSwitch* makeSwitch(const QString& title, bool on, QWidget* parent) {
    auto* s = new ToggleSwitch(parent);
    s->setText(title); // not drawn; names the switch for accessibility
    s->setChecked(on);
    return s;
}

void logLine(const QString& line) {
    printLine(line);
}

} // namespace

GeneralTab::GeneralTab(GeneralTabServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    Preferences& prefs = *services_.preferences;
    menuBar_ = makeSwitch(tr("Show Karvo in the panel"), prefs.showInMenuBar(), this);
    // Read once, as the tab is made.
    launchAtLogin_ = makeSwitch(tr("Launch at login"), services_.loginItem->isEnabled(), this);
    highlightText_ = makeSwitch(tr("Highlight detected text"), prefs.highlightText(), this);
    saveFolder_ = new QPushButton(this);
    saveFolder_->setObjectName(QStringLiteral("saveFolder"));
    automaticUpdates_ = makeSwitch(tr("Check for updates automatically"),
                                   services_.updater->automaticallyChecksForUpdates(), this);
    refreshFolderButton();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addLayout(settingsRow(QStringLiteral("menubar.rectangle"), badgeColor::indigo,
                                  tr("Show Karvo in the panel"), menuBar_, this));
    layout->addLayout(settingsRow(QStringLiteral("sun.horizon"), badgeColor::orange,
                                  tr("Launch at login"), launchAtLogin_, this));
    layout->addLayout(settingsRow(QStringLiteral("text.viewfinder"), badgeColor::blue,
                                  tr("Highlight detected text"), highlightText_, this));
    layout->addLayout(settingsRow(QStringLiteral("folder"), badgeColor::purple,
                                  tr("Screenshot save location"), saveFolder_, this));
    layout->addLayout(settingsRow(QStringLiteral("arrow.triangle.2.circlepath"), badgeColor::green,
                                  tr("Check for updates automatically"), automaticUpdates_, this));
    layout->addStretch(1);

    connect(menuBar_, &QCheckBox::toggled, this, &GeneralTab::showInMenuBarChanged);
    connect(launchAtLogin_, &QCheckBox::toggled, this, &GeneralTab::launchAtLoginChanged);
    connect(highlightText_, &QCheckBox::toggled, this, [this](bool on) {
        QString error;
        if (!services_.preferences->setHighlightText(on, &error))
            logLine(error);
    });
    connect(saveFolder_, &QPushButton::clicked, this, &GeneralTab::chooseSaveFolder);
    connect(automaticUpdates_, &QCheckBox::toggled, services_.updater,
            &update::UpdaterManager::setAutomaticallyChecksForUpdates);
    connect(services_.updater, &update::UpdaterManager::automaticallyChecksForUpdatesChanged,
            automaticUpdates_, [this](bool on) {
                // setChecked() would otherwise emit toggled and send the value straight back to
                // the manager it came from.
                const QSignalBlocker quiet(automaticUpdates_);
                automaticUpdates_->setChecked(on);
            });
}

// Stores the choice, applies it, and on switching off tells the user how to get the window back.
void GeneralTab::showInMenuBarChanged(bool on) {
    QString error;
    if (!services_.preferences->setShowInMenuBar(on, &error))
        logLine(error);
    // Called even when storing failed, so the panel still follows the switch.
    if (services_.showInMenuBar)
        services_.showInMenuBar(on);
    if (on)
        return;
    // Closing the box deletes it, so this test relies on the member turning null by itself, as a
    // QPointer does. While the box is still open, switching off again reuses it.
    if (!hiddenAlert_) {
        hiddenAlert_ = new QMessageBox(this);
        hiddenAlert_->setWindowTitle(QStringLiteral("Karvo"));
        hiddenAlert_->setText(tr("Karvo Is Now Hidden"));
        hiddenAlert_->setInformativeText(
            tr("To open the settings window again, start Karvo from your application "
               "launcher: the running Karvo opens it."));
        hiddenAlert_->addButton(tr("OK"), QMessageBox::RejectRole);
        hiddenAlert_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // open() returns at once, unlike exec(), so the toggled handler isn't held up until the box is
    // closed.
    hiddenAlert_->open();
}

// Asks the login item for the new state; if that is refused, the error is logged and the switch
// goes back.
void GeneralTab::launchAtLoginChanged(bool on) {
    QString error;
    if (services_.loginItem->setEnabled(on, &error))
        return;
    logLine(QStringLiteral("Failed to ") +
            (on ? QStringLiteral("enable") : QStringLiteral("disable")) +
            QStringLiteral(" launch at login: ") + error);
    // Back to what it was, without asking again.
    const QSignalBlocker quiet(launchAtLogin_);
    // toggled is emitted only on a change, so the earlier state is the opposite of the new one: a
    // failed switch to on returns to off. Unblocked, this would call launchAtLoginChanged(false).
    launchAtLogin_->setChecked(!on);
}

// Starts the chooser at the current folder. A cancel and an empty path both leave the setting as
// it is.
void GeneralTab::chooseSaveFolder() {
    const std::optional<QString> folder =
        services_.folderChooser->chooseFolder(this, services_.preferences->saveFolderPath());
    if (!folder || folder->isEmpty())
        return;
    QString error;
    if (!services_.preferences->setSaveFolderPath(*folder, &error))
        logLine(error);
    // The path is read back from the preferences, not taken from the choice, so the button shows
    // what they hold even after a failed save.
    refreshFolderButton();
}

// Makes a one-line title from the path's last component, at most width pixels wide. cleanPath()
// drops a trailing slash, after which fileName() would be empty: "/data/Shots/" becomes
// "/data/Shots" and gives "Shots".
QString GeneralTab::folderTitle(const QString& path, const QFontMetrics& metrics, int width) {
    QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    if (name.isEmpty())
        name = QDir::cleanPath(path); // "/" has no last component
    // A folder name may hold line breaks and other control characters: the button draws each
    // line break as a new line, so they are shown as marks on the one line.
    for (QChar& c : name) {
        // Tested before the control category, to which a newline also belongs; in the other order
        // it would become a space, as a tab does. Each character is replaced by exactly one, so
        // the loop can work in place.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QChar(0x0085) || c == QChar(0x000B) ||
            c == QChar(0x000C))
            c = QChar(0x21B5); // ↵
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    // Shortened last, so that the width is measured on the characters shown.
    return metrics.elidedText(name, Qt::ElideMiddle, width);
}

// Run while the tab is built and after a folder is chosen. The title is shortened before its
// ampersands are doubled, because a doubled one is drawn as one: "R&D" is measured as it is, set
// as "R&&D" and seen as "R&D".
void GeneralTab::refreshFolderButton() {
    const QString path = services_.preferences->saveFolderPath();
    // Doubled, or the button takes "&" for the mark of a key.
    saveFolder_->setText(folderTitle(path, saveFolder_->fontMetrics(), folderButtonTextWidth)
                             .replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The button may show only a shortened last component; the full path is kept here.
    saveFolder_->setToolTip(path);
    // Read after the row's name, as the tooltip is shown.
    saveFolder_->setAccessibleDescription(path);
}

} // namespace karvo
