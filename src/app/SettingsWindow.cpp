#include "app/SettingsWindow.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace karvo {
namespace {

constexpr SettingsTab allTabs[] = {SettingsTab::general, SettingsTab::shortcuts,
                                   SettingsTab::about};

} // namespace

QString SettingsWindow::tabLabel(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::shortcuts:
        return QStringLiteral("Shortcuts");
    case SettingsTab::about:
        return QStringLiteral("About");
    }
    return {};
}

SettingsWindow::SettingsWindow(AppState& state, QWidget* parent)
    : QWidget(parent), state_(state), tabs_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    for (SettingsTab tab : allTabs)
        tabs_->addTab(new QWidget(tabs_), tabLabel(tab));
    tabs_->setFixedSize(450, 260);
    showTab(state_.selectedSettingsTab());
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < 3)
            state_.setSelectedSettingsTab(allTabs[index]);
    });
    connect(&state_, &AppState::selectedSettingsTabChanged, this, &SettingsWindow::showTab);
}

QWidget* SettingsWindow::page(SettingsTab tab) const {
    return tabs_->widget(static_cast<int>(tab));
}

void SettingsWindow::showTab(SettingsTab tab) {
    tabs_->setCurrentIndex(static_cast<int>(tab));
    setWindowTitle(tabLabel(tab));
}

} // namespace karvo
