// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace karvo {

class GlobalShortcuts;
class ShortcutRecorder;

// The Shortcuts tab: one recorder per capture shortcut.
class ShortcutsTab final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsTab(GlobalShortcuts& shortcuts, QWidget* parent = nullptr);

    ShortcutRecorder* recorder(const QString& name) const;
};

} // namespace karvo
