// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/KeyGrabShortcuts.h"

#include "shortcuts/KeyPositions.h"

namespace karvo {

// Keeps the desktop's key grabs in step with the stored shortcuts of the names that have an
// action. A change in the store and a call of onKeyUp() both lead to follow(), which moves one
// name's grab; a key release comes back through released(), which runs the actions. Both work on
// entries_, where names with the same combination share a single grab. A key without a known
// position gives no combination, and so no grab.
std::optional<KeyCombination> combinationOf(const Shortcut& shortcut) {
    const std::optional<int> evdev = evdevFromCarbon(shortcut.carbonKeyCode);
    if (!evdev)
        return std::nullopt;
    return KeyCombination{*evdev, keyModifiers(shortcut.carbonModifiers)};
}

KeyGrabShortcuts::KeyGrabShortcuts(ShortcutStore& store, KeyGrabber& grabber, QObject* parent)
    : GlobalShortcuts(parent), store_(store), grabber_(grabber) {
    // The handler holds this object's address, so the destructor clears it before anything else.
    grabber_.setReleaseHandler([this](const KeyCombination& c) { released(c); });
    connect(&store_, &ShortcutStore::changed, this, [this](const QString& name) {
        // A name without an action is never grabbed, but its change is still passed on. follow()
        // comes first, so a listener that asks isTaken() gets the new answer.
        if (entries_.contains(name))
            follow(name);
        Q_EMIT shortcutChanged(name);
    });
}

KeyGrabShortcuts::~KeyGrabShortcuts() {
    grabber_.setReleaseHandler({});
    for (const Entry& e : std::as_const(entries_))
        if (e.grabbed)
            grabber_.ungrab(*e.grabbed);
}

void KeyGrabShortcuts::onKeyUp(const QString& name, Action action) {
    // Calling this again for a name replaces its action and leaves a grab that is already right
    // alone.
    entries_[name].action = std::move(action);
    follow(name);
}

std::optional<Shortcut> KeyGrabShortcuts::shortcut(const QString& name) const {
    return store_.shortcut(name);
}

void KeyGrabShortcuts::setShortcut(const QString& name, std::optional<Shortcut> shortcut) {
    store_.setShortcut(name, shortcut); // announces the change, which moves the grab
}

bool KeyGrabShortcuts::isTaken(const QString& name) const {
    // A lookup with find() adds no entry for an unknown name, which counts as not taken.
    const auto it = entries_.find(name);
    return it != entries_.end() && it->taken;
}

void KeyGrabShortcuts::follow(const QString& name) {
    Entry& e = entries_[name];
    const std::optional<Shortcut> s = store_.shortcut(name);
    const std::optional<KeyCombination> wanted = s ? combinationOf(*s) : std::nullopt;
    // A cleared shortcut that was taken has nothing wanted and nothing grabbed, yet must go on to
    // drop its taken flag. A wanted combination without a grab also goes on, so it is tried again.
    if (wanted == e.grabbed && (wanted || !e.taken))
        return;
    if (e.grabbed) {
        // Another name may hold the same combination: the grab stays while one does.
        bool shared = false;
        for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
            shared |= it.key() != name && it->grabbed == e.grabbed;
        if (!shared)
            grabber_.ungrab(*e.grabbed);
        e.grabbed.reset();
    }
    const bool wasTaken = e.taken;
    e.taken = false;
    if (wanted) {
        // A combination that another name already holds is not grabbed a second time; this name
        // just joins it.
        bool held = false;
        for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
            held |= it.key() != name && it->grabbed == wanted;
        const KeyGrabber::Result result =
            held ? KeyGrabber::Result::grabbed : grabber_.grab(*wanted);
        if (result == KeyGrabber::Result::grabbed)
            e.grabbed = wanted;
        // A failed grab leaves the name neither grabbed nor taken, so the next follow() tries
        // again.
        e.taken = result == KeyGrabber::Result::taken;
    }
    if (e.taken != wasTaken)
        Q_EMIT takenChanged(name);
}

void KeyGrabShortcuts::released(const KeyCombination& combination) {
    // Copies: an action may record shortcuts and so change the entries.
    QList<Action> actions;
    // Names that share the combination all run their actions. An entry without a grab matches
    // nothing.
    for (const Entry& e : std::as_const(entries_))
        if (e.grabbed == combination && e.action)
            actions << e.action;
    for (const Action& a : actions)
        a();
}

} // namespace karvo
