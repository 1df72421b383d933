// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

class QKeyEvent;
class QToolButton;

namespace karvo {

class GlobalShortcuts;

// Shows a name's shortcut and records a new one: click, then press the combination. Escape
// cancels, Backspace or the clear button clears. A combination without Ctrl, Alt, Shift or
// Super (F-keys aside) is refused, and so is one another application or another of Karvo's
// names holds.
class ShortcutRecorder final : public QPushButton {
    Q_OBJECT
public:
    ShortcutRecorder(GlobalShortcuts& shortcuts, QString name, QWidget* parent = nullptr);

    bool isRecording() const { return recording_; }
    QToolButton* clearButton() const { return clear_; }

    static QString emptyText() { return tr("Record Shortcut"); }
    static QString recordingText() { return tr("Press a shortcut…"); }
    static QString takenText() { return tr("In use by another application"); }
    // `title` is the other name's, as its row shows it.
    static QString usedByText(const QString& title) { return tr("Used by %1").arg(title); }
    static QString needsModifierText() { return tr("Add Ctrl, Alt, Shift or Super"); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void startRecording();
    void stopRecording();
    void record(QKeyEvent* event);
    void refresh();

    GlobalShortcuts& shortcuts_;
    QString name_;
    bool recording_ = false;
    QToolButton* clear_;
};

} // namespace karvo
