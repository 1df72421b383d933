// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace karvo {
namespace {

// Builds the tabbed settings window and keeps its current tab and AppState's selected tab equal.
// This array turns a tab index into a SettingsTab, while page() and showTab() cast the enum value
// to an index, so its order must match the enum's values. The pages are made first, then filled by
// the content callback, and only then is the selection bound.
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
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new tab lacks a label.
    return {};
}

SettingsWindow::SettingsWindow(AppState& state, const SettingsContent& content, QWidget* parent)
    : QWidget(parent), state_(state), tabs_(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window always takes the layout's size hint, so it follows its content and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (state_.showsFirstRunLine()) {
        firstRunLine_ = new QLabel(
            tr("To take a capture, choose Capture Image or Capture Text in Karvo's menu in the "
               "panel, or set shortcuts for them in the Shortcuts tab."),
            this);
        firstRunLine_->setObjectName(QStringLiteral("firstRun"));
        firstRunLine_->setWordWrap(true);
        firstRunLine_->setContentsMargins(16, 12, 16, 4);
        // Wrapped at the tabs' least width, which a longer language may widen.
        firstRunLine_->setFixedWidth(450);
        firstRunLine_->setMinimumHeight(firstRunLine_->heightForWidth(450));
        layout->addWidget(firstRunLine_);
    }
    layout->addWidget(tabs_);
    for (SettingsTab tab : allTabs) {
        auto* page = new QWidget(tabs_);
        page->setObjectName(tabLabel(tab));
        tabs_->addTab(page, tabLabel(tab));
    }
    // Wider where a language's words or a tab's commands need it, never cut.
    tabs_->setMinimumSize(450, 260);
    setWindowTitle(tr("Karvo Settings"));
    // The pages must be in the tab widget by now, since page() looks them up there. Without a
    // callback they stay blank.
    if (content)
        content(page(SettingsTab::general), page(SettingsTab::shortcuts), page(SettingsTab::about));
    // Shown before the connection below: adding the first tab already made it current, and a
    // connection made earlier would have written that over the stored choice.
    showTab(state_.selectedSettingsTab());
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // The index is -1 when no tab is current, and 3 is the length of allTabs, so both change
        // together.
        if (index >= 0 && index < 3)
            state_.setSelectedSettingsTab(allTabs[index]);
    });
    // The two connections do not loop, because setting the index that is already current emits
    // nothing.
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
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Sent only for an accepted close and while the window still exists, so a directly connected
    // receiver can still read its position.
    if (event->isAccepted())
        Q_EMIT closed();
}

} // namespace karvo
