// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QMessageBox>
class QPushButton;

namespace karvo {

class FolderChooser;
class LoginItem;
class Preferences;
class ToggleSwitch;
namespace update {
class UpdaterManager;
}

struct GeneralTabServices {
    Preferences* preferences = nullptr;
    update::UpdaterManager* updater = nullptr;
    LoginItem* loginItem = nullptr;
    FolderChooser* folderChooser = nullptr;
    // Shows or hides the tray icon.
    std::function<void(bool)> showInMenuBar;
};

// The General tab: tray icon, launch at login, highlighted text, the save folder and
// automatic update checks.
class GeneralTab final : public QWidget {
    Q_OBJECT
public:
    explicit GeneralTab(GeneralTabServices services, QWidget* parent = nullptr);

    ToggleSwitch* menuBarSwitch() const { return menuBar_; }
    ToggleSwitch* launchAtLoginSwitch() const { return launchAtLogin_; }
    ToggleSwitch* highlightTextSwitch() const { return highlightText_; }
    ToggleSwitch* automaticUpdatesSwitch() const { return automaticUpdates_; }
    QPushButton* saveFolderButton() const { return saveFolder_; }
    // The alert after the tray icon was switched off, while it is shown.
    QMessageBox* hiddenAlert() const { return hiddenAlert_; }

    void chooseSaveFolder();

    // The folder button's title: the last component of the path, middle-elided to `width`.
    static QString folderTitle(const QString& path, const QFontMetrics& metrics, int width);

private:
    void showInMenuBarChanged(bool on);
    void launchAtLoginChanged(bool on);
    void refreshFolderButton();

    GeneralTabServices services_;
    ToggleSwitch* menuBar_;
    ToggleSwitch* launchAtLogin_;
    ToggleSwitch* highlightText_;
    QPushButton* saveFolder_;
    ToggleSwitch* automaticUpdates_;
    QPointer<QMessageBox> hiddenAlert_;
};

} // namespace karvo
