// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ShortcutsTab.h"

#include "settings/Badge.h"
#include "settings/CommandField.h"
#include "settings/SettingsRow.h"
#include "settings/ShortcutRecorder.h"
#include "shortcuts/GlobalShortcuts.h"
#include "shortcuts/ShortcutCommands.h"
#include "shortcuts/ShortcutNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

// Builds one row per shortcut name, each holding both a recorder and a command field, with a
// footer below. The follow lambda shows one of the two and picks the footer's text by whether
// shortcuts are available, at once and again on each availabilityChanged. The GlobalShortcuts
// object is held by reference and must outlive the tab.
ShortcutsTab::ShortcutsTab(GlobalShortcuts& shortcuts, QWidget* parent) : QWidget(parent) {
    struct Row {
        const char* symbol;
        QColor color;
    };
    // In the order of shortcutNames.
    const Row rows[] = {{"camera.viewfinder", badgeColor::blue},
                        {"photo", badgeColor::purple},
                        {"text.viewfinder", badgeColor::green}};
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    // Where the desktop lets Karvo bind no shortcuts, each row shows its command instead.
    QList<QWidget*> recorders;
    QList<QWidget*> commands;
    // rows is indexed alongside shortcutNames, so a new name needs its own row above, in the same
    // position.
    for (size_t i = 0; i < shortcutNames.size(); ++i) {
        const QString name = QString::fromLatin1(shortcutNames[i].name);
        auto* control = new QWidget(this);
        auto* both = new QHBoxLayout(control);
        both->setContentsMargins(0, 0, 0, 0);
        auto* recorder = new ShortcutRecorder(shortcuts, name, control);
        // recorder() finds the widget by this name.
        recorder->setObjectName(name);
        auto* command = new CommandField(captureCommand(shortcutNames[i].mode), control);
        command->setObjectName(name + QStringLiteral("Command"));
        both->addWidget(recorder);
        both->addWidget(command);
        recorders << recorder;
        commands << command;
        layout->addLayout(settingsRow(QString::fromLatin1(rows[i].symbol), rows[i].color,
                                      shortcutTitle(shortcutNames[i]), control, this));
    }
    auto* footer = new QLabel(this);
    footer->setObjectName(QStringLiteral("footer"));
    QFont caption = footer->font();
    // A 10 point font becomes 8.5 points.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    footer->setFont(caption);
    footer->setForegroundRole(QPalette::PlaceholderText);
    footer->setWordWrap(true);
    layout->addWidget(footer);
    // The lists are captured by copy, since the local ones end with the constructor.
    auto follow = [&shortcuts, recorders, commands, footer] {
        const bool available = shortcuts.isAvailable();
        for (QWidget* w : recorders)
            w->setVisible(available);
        for (QWidget* w : commands)
            w->setVisible(!available);
        footer->setText(available ? tr("Click to record a shortcut, then press your "
                                       "desired key combination")
                                  : shortcutsUnavailableNote());
    };
    // The signal tells only of later changes, so the first state is set by hand.
    follow();
    // With the tab as context, the connection ends with it, and so do the widgets the lambda
    // points to.
    connect(&shortcuts, &GlobalShortcuts::availabilityChanged, this, follow);
    layout->addStretch(1);
}

// The search goes below direct children, as each recorder sits inside its row's control. An
// unknown name gives null.
ShortcutRecorder* ShortcutsTab::recorder(const QString& name) const {
    return findChild<ShortcutRecorder*>(name);
}

} // namespace karvo
