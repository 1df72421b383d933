#include "app/SettingsWindow.h"

#include <QCloseEvent>
#include <QShortcut>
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
        return tr("General");
    case SettingsTab::shortcuts:
        return tr("Shortcuts");
    case SettingsTab::about:
        return tr("About");
    }
    return {};
}

SettingsWindow::SettingsWindow(AppState& state, const SettingsContent& content, QWidget* parent)
    : QWidget(parent), state_(state), tabs_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(tabs_);
    for (SettingsTab tab : allTabs) {
        auto* page = new QWidget(tabs_);
        page->setObjectName(tabLabel(tab));
        tabs_->addTab(page, tabLabel(tab));
    }
    // Wider where a language's words or a tab's commands need it, never cut.
    tabs_->setMinimumSize(450, 260);
    if (content)
        content(page(SettingsTab::general), page(SettingsTab::shortcuts), page(SettingsTab::about));
    showTab(state_.selectedSettingsTab());
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && index < 3)
            state_.setSelectedSettingsTab(allTabs[index]);
    });
    connect(&state_, &AppState::selectedSettingsTabChanged, this, &SettingsWindow::showTab);
    // A shortcut recorder takes this combination as a key to record while it records.
    auto* closeKey = new QShortcut(QKeySequence::Close, this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

QWidget* SettingsWindow::page(SettingsTab tab) const {
    return tabs_->widget(static_cast<int>(tab));
}

void SettingsWindow::showTab(SettingsTab tab) {
    tabs_->setCurrentIndex(static_cast<int>(tab));
    setWindowTitle(tabLabel(tab));
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace karvo
