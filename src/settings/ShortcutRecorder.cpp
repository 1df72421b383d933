// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ShortcutRecorder.h"

#include "shortcuts/GlobalShortcuts.h"
#include "shortcuts/KeyPositions.h"
#include "shortcuts/ShortcutNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace karvo {
namespace {

// Turns a button into a recorder for one named shortcut. A click starts recording, which grabs the
// keyboard so that key presses reach record; that ends the recording, ignores a lone modifier, or
// refuses the key with a message and waits for the next. While recording_ is set, refresh leaves
// the text alone, so such messages stay. The shortcut itself lives in GlobalShortcuts, and
// stopRecording shows what is stored there.
bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R ||
           key == Qt::Key_AltGr || key == Qt::Key_Hyper_L || key == Qt::Key_Hyper_R;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(GlobalShortcuts& shortcuts, QString name, QWidget* parent)
    : QPushButton(parent), shortcuts_(shortcuts), name_(std::move(name)),
      clear_(new QToolButton(this)) {
    setMinimumWidth(170);
    setFocusPolicy(Qt::StrongFocus);
    clear_->setText(QStringLiteral("×"));
    clear_->setAccessibleName(tr("Clear shortcut"));
    clear_->setAutoRaise(true);
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setCursor(Qt::ArrowCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addStretch(1);
    layout->addWidget(clear_);
    connect(this, &QPushButton::clicked, this, [this] {
        if (!recording_)
            startRecording();
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        shortcuts_.setShortcut(name_, std::nullopt);
        // Also called when nothing is being recorded, for its refresh.
        stopRecording();
    });
    connect(&shortcuts_, &GlobalShortcuts::shortcutChanged, this, [this](const QString& n) {
        // A change during a recording is shown once stopRecording refreshes.
        if (n == name_ && !recording_)
            refresh();
    });
    refresh();
}

void ShortcutRecorder::refresh() {
    const std::optional<Shortcut> s = shortcuts_.shortcut(name_);
    if (!recording_)
        setText(s ? translatedShortcutLabel(*s) : emptyText());
    clear_->setVisible(s.has_value() && !recording_);
}

void ShortcutRecorder::startRecording() {
    recording_ = true;
    setText(recordingText());
    clear_->setVisible(false);
    setFocus(Qt::MouseFocusReason);
    // Needs the release in stopRecording, or the keyboard would stay with this button.
    grabKeyboard();
}

void ShortcutRecorder::stopRecording() {
    if (recording_)
        releaseKeyboard();
    // Cleared before refresh, which would otherwise keep the prompt and hide the clear button.
    recording_ = false;
    refresh();
}

bool ShortcutRecorder::event(QEvent* event) {
    // While recording, Tab and the dialog's shortcuts are keys to record, not commands.
    if (recording_ && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QPushButton::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    if (!recording_) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // An accepted key is not passed on to the parent, where Escape could close a dialog.
    event->accept();
    record(event);
}

// Releases are held back as presses are, so that Space does not work the button during a
// recording.
void ShortcutRecorder::keyReleaseEvent(QKeyEvent* event) {
    if (!recording_)
        QPushButton::keyReleaseEvent(event);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    if (recording_)
        stopRecording();
    QPushButton::focusOutEvent(event);
}

void ShortcutRecorder::record(QKeyEvent* event) {
    const int key = event->key();
    const std::uint32_t mods = keyModifiersOf(event->modifiers());
    if (isModifierKey(key))
        return;
    // Only the bare key cancels: Ctrl+Escape goes on to be recorded.
    if (mods == 0 && key == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    if (mods == 0 && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        shortcuts_.setShortcut(name_, std::nullopt);
        stopRecording();
        return;
    }
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    if (mods == 0 && !functionKey) {
        setText(needsModifierText());
        return;
    }
    // The physical key, so that the shortcut stays on its key across layouts: X key codes are
    // evdev codes + 8.
    const std::optional<int> carbon =
        carbonFromEvdev(static_cast<int>(event->nativeScanCode()) - 8);
    // X code 38, for example, gives evdev 30, the A key on a US layout. A key without a
    // counterpart is refused and recording goes on.
    if (!carbon) {
        setText(tr("This key cannot be used"));
        return;
    }
    const Shortcut wanted{*carbon, carbonModifiers(mods)};
    // One combination starts one capture: the other names keep theirs.
    for (const ShortcutName& other : shortcutNames) {
        const QString otherName = QLatin1String(other.name);
        // Its own name is skipped, so recording the same combination again is accepted.
        if (otherName != name_ && shortcuts_.shortcut(otherName) == wanted) {
            setText(usedByText(shortcutTitle(other)));
            return;
        }
    }
    // Whether the combination is taken is asked only after setting it, so the old shortcut, or
    // none, is kept to be put back.
    const std::optional<Shortcut> before = shortcuts_.shortcut(name_);
    shortcuts_.setShortcut(name_, wanted);
    if (shortcuts_.isTaken(name_)) {
        shortcuts_.setShortcut(name_, before);
        setText(takenText());
        return;
    }
    stopRecording();
}

} // namespace karvo
