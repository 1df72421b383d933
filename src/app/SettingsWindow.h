// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTabWidget;

namespace karvo {

// Fills a new window's pages with the tabs' content.
using SettingsContent = std::function<void(QWidget* general, QWidget* shortcuts, QWidget* about)>;

// The settings window: one tab per SettingsTab, bound both ways to AppState's selected tab,
// titled "Karvo Settings" so that the taskbar names the program. On the first run a line above
// the tabs tells how to take a capture. Ctrl+W closes it, as the close button does.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(AppState& state, const SettingsContent& content = {},
                            QWidget* parent = nullptr);

    static QString tabLabel(SettingsTab tab);
    QTabWidget* tabs() const { return tabs_; }
    QWidget* page(SettingsTab tab) const;
    // The first run's line; none in later windows.
    QLabel* firstRunLine() const { return firstRunLine_; }

Q_SIGNALS:
    // The user closed it (button, window manager or Ctrl+W).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showTab(SettingsTab tab);

    AppState& state_;
    QTabWidget* tabs_;
    QLabel* firstRunLine_ = nullptr;
};

} // namespace karvo
