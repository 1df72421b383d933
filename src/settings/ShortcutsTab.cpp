#include "settings/ShortcutsTab.h"

#include "settings/Badge.h"
#include "settings/SettingsRow.h"
#include "settings/ShortcutRecorder.h"
#include "shortcuts/ShortcutNames.h"

#include <QLabel>
#include <QVBoxLayout>

namespace karvo {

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
    for (size_t i = 0; i < shortcutNames.size(); ++i) {
        const QString name = QString::fromLatin1(shortcutNames[i].name);
        auto* recorder = new ShortcutRecorder(shortcuts, name, this);
        recorder->setObjectName(name);
        layout->addLayout(settingsRow(QString::fromLatin1(rows[i].symbol), rows[i].color,
                                      QString::fromLatin1(shortcutNames[i].label), recorder, this));
    }
    auto* footer = new QLabel(
        QStringLiteral("Click to record a shortcut, then press your desired key combination"),
        this);
    QFont caption = footer->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    footer->setFont(caption);
    footer->setForegroundRole(QPalette::PlaceholderText);
    footer->setWordWrap(true);
    layout->addWidget(footer);
    layout->addStretch(1);
}

ShortcutRecorder* ShortcutsTab::recorder(const QString& name) const {
    return findChild<ShortcutRecorder*>(name);
}

} // namespace karvo
