// SPDX-License-Identifier: GPL-3.0-or-later
#include "menubar/StatusMenu.h"

#include "shortcuts/KeyPositions.h"

#include <QCoreApplication>

namespace karvo {

// Turns recorded shortcuts into key hints and describes the tray menu as a list of plain entries.
// statusMenuEntries asks shortcutOf for a shortcut by name for each capture entry and passes the
// answer through shortcutHint, so the hints are fixed when the list is built. The actions are not:
// each item's run receives the StatusActions when it is called. A shortcut that cannot be shown as
// a key gives an empty sequence, which means no hint.
QKeySequence shortcutHint(const std::optional<Shortcut>& shortcut) {
    if (!shortcut)
        return {};
    const QString character = keyEquivalentCharacter(shortcut->carbonKeyCode);
    if (character.isEmpty())
        return {};
    // Qt names the key by its unshifted character; letters by their upper-case key.
    const QKeySequence key(character.toUpper());
    // Text that Qt cannot read as a key leaves the sequence empty, and key[0] below needs at least
    // one key.
    if (key.isEmpty())
        return {};
    const std::uint32_t m = keyModifiers(shortcut->carbonModifiers);
    Qt::KeyboardModifiers mods;
    if (m & ctrlModifier)
        mods |= Qt::ControlModifier;
    if (m & shiftModifier)
        mods |= Qt::ShiftModifier;
    if (m & altModifier)
        mods |= Qt::AltModifier;
    if (m & superModifier)
        mods |= Qt::MetaModifier;
    // For example, the character "a" with control and shift becomes the key A, and the hint is
    // Ctrl+Shift+A.
    return QKeySequence(QKeyCombination(mods, key[0].key()));
}

QList<StatusMenuEntry>
statusMenuEntries(const std::function<std::optional<Shortcut>(const QString&)>& shortcutOf) {
    using Kind = StatusMenuEntry::Kind;
    // The titles are only marked for translation where they are listed; the lookup happens here,
    // in the language installed at the time of the call.
    auto capture = [&](const char* title, const char* name, CaptureMode mode) {
        return StatusMenuEntry{Kind::item, QCoreApplication::translate("karvo::StatusMenu", title),
                               shortcutHint(shortcutOf(QString::fromLatin1(name))),
                               [mode](const StatusActions& a) {
                                   // Calling an empty std::function throws, so an unset action is
                                   // skipped.
                                   if (a.beginCapture)
                                       a.beginCapture(mode);
                               }};
    };
    // Keeps which member to call, not the function itself, so the entry uses whatever the
    // StatusActions passed to run holds then.
    auto call = [](std::function<void()> StatusActions::*member) {
        return [member](const StatusActions& a) {
            if (a.*member)
                (a.*member)();
        };
    };
    // Its run is empty, so look at the kind before calling run.
    const StatusMenuEntry separator{Kind::separator, {}, {}, {}};
    return {
        capture(QT_TRANSLATE_NOOP("karvo::StatusMenu", "Start Capture"), "captureScreenshot",
                CaptureMode::normal),
        separator,
        capture(QT_TRANSLATE_NOOP("karvo::StatusMenu", "Capture Image"), "captureImage",
                CaptureMode::copyImage),
        capture(QT_TRANSLATE_NOOP("karvo::StatusMenu", "Capture Text"), "captureText",
                CaptureMode::copyText),
        separator,
        {Kind::item,
         QCoreApplication::translate("karvo::StatusMenu", "Check for Updates..."),
         {},
         call(&StatusActions::checkForUpdates)},
        separator,
        {Kind::item, QCoreApplication::translate("karvo::StatusMenu", "Preferences..."),
         QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)),
         call(&StatusActions::openPreferences)},
        {Kind::item,
         QCoreApplication::translate("karvo::StatusMenu", "About"),
         {},
         call(&StatusActions::openAbout)},
        separator,
        {Kind::item, QCoreApplication::translate("karvo::StatusMenu", "Quit"),
         QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Q)), call(&StatusActions::quit)},
    };
}

} // namespace karvo
