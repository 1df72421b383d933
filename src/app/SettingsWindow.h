#pragma once

#include "app/AppState.h"

#include <QWidget>

class QTabWidget;

namespace karvo {

// The settings window: one tab per SettingsTab, bound both ways to AppState's selected tab;
// the title is the selected tab's label. Its tabs' content comes with the settings pages.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(AppState& state, QWidget* parent = nullptr);

    static QString tabLabel(SettingsTab tab);
    QTabWidget* tabs() const { return tabs_; }
    // The page of a tab, for the settings pages to fill.
    QWidget* page(SettingsTab tab) const;

private:
    void showTab(SettingsTab tab);

    AppState& state_;
    QTabWidget* tabs_;
};

} // namespace karvo
