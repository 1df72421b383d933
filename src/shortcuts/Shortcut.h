// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

namespace karvo {

// Modifier bits in the stored (Carbon) numbering, kept so that a stored shortcut means the
// same key on every platform.
namespace carbon {
inline constexpr std::uint32_t command = 256;
inline constexpr std::uint32_t shift = 512;
inline constexpr std::uint32_t option = 2048;
inline constexpr std::uint32_t control = 4096;
inline constexpr std::uint32_t function = 131072;
inline constexpr std::uint32_t allModifiers = command | shift | option | control | function;
} // namespace carbon

// The modifiers as this desktop names them. Command is Ctrl, Option is Alt, Control is Super;
// Function has no key of its own here.
enum KeyModifier : std::uint32_t {
    shiftModifier = 1,
    ctrlModifier = 2,
    altModifier = 4,
    superModifier = 8,
};

// One recorded combination: a physical key (Carbon ANSI position) and its modifiers.
struct Shortcut {
    int carbonKeyCode = 0;
    std::uint32_t carbonModifiers = 0;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// The stored form: {"carbonKeyCode":N,"carbonModifiers":M}.
QString shortcutToJson(const Shortcut& shortcut);
// Nothing for anything but an object with exactly those two integer members, a key with a
// position on this keyboard and known modifier bits.
std::optional<Shortcut> shortcutFromJson(const QString& json);

std::uint32_t keyModifiers(std::uint32_t carbonModifiers);
std::uint32_t carbonModifiers(std::uint32_t keyModifiers);
// KeyModifier bits from Qt's modifiers of a key event, and back.
std::uint32_t keyModifiersOf(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersOf(std::uint32_t keyModifiers);

// A label for the log: "Ctrl+Shift+A", from the key's ANSI name.
QString shortcutLabel(const Shortcut& shortcut);
// The same in the user's language, for the recorder ("Strg+Umschalt+A").
QString translatedShortcutLabel(const Shortcut& shortcut);

// Why a well-formed stored shortcut must not be grabbed, or nothing: without Ctrl, Alt, Shift
// or Super (F-keys aside), and with the Function bit (no key sends it here, so it would be
// dropped), the grab would take the bare key from every application. The recorder makes
// neither; a hand-edited file can.
std::optional<QString> shortcutRefusal(const Shortcut& shortcut);

} // namespace karvo
