// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/Shortcut.h"

#include "shortcuts/KeyPositions.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace karvo {
namespace {

// Converts shortcuts between stored JSON, the two modifier numberings, Qt's modifiers and readable
// labels, and decides which ones must not be grabbed. Reading and refusing are separate steps:
// shortcutFromJson() checks the form, and shortcutRefusal() then judges a shortcut that is well
// formed. These pairs serve both directions of the modifier conversion. The Function bit has no
// pair and is lost in it, so code that cares about that bit must look at the Carbon mask.
constexpr std::pair<std::uint32_t, std::uint32_t> modifierPairs[] = {
    {carbon::command, ctrlModifier},
    {carbon::shift, shiftModifier},
    {carbon::option, altModifier},
    {carbon::control, superModifier},
};

// An integer member and nothing else: JSON numbers are doubles, so 1.5 and 1e20 are not codes.
std::optional<qint64> integerMember(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    // A missing member comes back as an undefined value, which is no double either, so it ends
    // here too.
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range is checked before the cast, because converting a double that doesn't fit the
    // integer type is undefined. The upper limit is the largest 32-bit unsigned value.
    if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > 4294967295.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

} // namespace

// Ctrl+Shift+A is key 0 with 256 + 512, so it is stored as
// {"carbonKeyCode":0,"carbonModifiers":768}.
QString shortcutToJson(const Shortcut& shortcut) {
    // Written by hand so that the member order, and so the stored text, is always the same.
    return QStringLiteral("{\"carbonKeyCode\":%1,\"carbonModifiers\":%2}")
        .arg(shortcut.carbonKeyCode)
        .arg(shortcut.carbonModifiers);
}

std::optional<Shortcut> shortcutFromJson(const QString& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Two members in all, with both names found below, leaves no room for an extra one.
    if (object.size() != 2)
        return std::nullopt;
    const auto code = integerMember(object, "carbonKeyCode");
    const auto modifiers = integerMember(object, "carbonModifiers");
    // The complement is taken in 64 bits, so a set bit outside the known ones is caught wherever
    // it stands: 1024 is rejected, 768 passes.
    if (!code || !modifiers || *code > 127 || (*modifiers & ~qint64{carbon::allModifiers}) != 0)
        return std::nullopt;
    Shortcut s{static_cast<int>(*code), static_cast<std::uint32_t>(*modifiers)};
    // The limit of 127 is not enough: code 52 is within it but has no key in the position table.
    if (!evdevFromCarbon(s.carbonKeyCode))
        return std::nullopt;
    return s;
}

// Maps bit by bit: 768 becomes 2 + 1 = 3. Function alone gives 0, as if no modifier were held.
std::uint32_t keyModifiers(std::uint32_t carbonMask) {
    std::uint32_t mask = 0;
    for (const auto& [c, k] : modifierPairs)
        if (carbonMask & c)
            mask |= k;
    return mask;
}

// The way back, 3 to 768. Bits without a pair are dropped, so a mask that held Function doesn't
// survive the round trip.
std::uint32_t carbonModifiers(std::uint32_t keyMask) {
    std::uint32_t mask = 0;
    for (const auto& [c, k] : modifierPairs)
        if (keyMask & k)
            mask |= c;
    return mask;
}

namespace {

// Shared by both labels, which differ just in how they turn the modifier and key names into text.
// The order is fixed as Ctrl, Alt, Shift, Super, whatever the numeric order of the bits. The
// parameters are plain function pointers, so the lambdas passed in can't capture anything.
QString label(const Shortcut& shortcut, QString (*name)(const char*),
              QString (*key)(const QString&)) {
    const std::uint32_t m = keyModifiers(shortcut.carbonModifiers);
    QStringList parts;
    if (m & ctrlModifier)
        parts << name(QT_TRANSLATE_NOOP("karvo::Shortcut", "Ctrl"));
    if (m & altModifier)
        parts << name(QT_TRANSLATE_NOOP("karvo::Shortcut", "Alt"));
    if (m & shiftModifier)
        parts << name(QT_TRANSLATE_NOOP("karvo::Shortcut", "Shift"));
    if (m & superModifier)
        parts << name(QT_TRANSLATE_NOOP("karvo::Shortcut", "Super"));
    // A key without a name still adds an empty part, so the label then ends in "+".
    parts << key(carbonKeyName(shortcut.carbonKeyCode));
    return parts.join(QLatin1Char('+'));
}

} // namespace

QString shortcutLabel(const Shortcut& shortcut) {
    return label(
        shortcut, [](const char* text) { return QString::fromLatin1(text); },
        [](const QString& key) { return key; });
}

QString translatedShortcutLabel(const Shortcut& shortcut) {
    return label(
        shortcut,
        [](const char* text) { return QCoreApplication::translate("karvo::Shortcut", text); },
        [](const QString& key) {
            // Names that have no translation, such as "A", come back unchanged. The temporary
            // bytes live until the call returns.
            return QCoreApplication::translate("karvo::KeyNames", key.toUtf8().constData());
        });
}

std::optional<QString> shortcutRefusal(const Shortcut& shortcut) {
    // Tested on the Carbon mask, since keyModifiers() would hide the bit. It refuses the shortcut
    // even beside Ctrl or on an F-key.
    if (shortcut.carbonModifiers & carbon::function)
        return QStringLiteral("the Function modifier has no key here, so it would take %1 from "
                              "every application")
            .arg(shortcutLabel(shortcut));
    // F5 alone passes and A alone is refused; Shift by itself is enough to let A through.
    if (keyModifiers(shortcut.carbonModifiers) == 0 && !isFunctionKey(shortcut.carbonKeyCode))
        return QStringLiteral("without Ctrl, Alt, Shift or Super it would take %1 from every "
                              "application")
            .arg(shortcutLabel(shortcut));
    return std::nullopt;
}

// Qt flags other than these four, such as the keypad one, are dropped.
std::uint32_t keyModifiersOf(Qt::KeyboardModifiers modifiers) {
    std::uint32_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= shiftModifier;
    if (modifiers & Qt::ControlModifier)
        bits |= ctrlModifier;
    if (modifiers & Qt::AltModifier)
        bits |= altModifier;
    if (modifiers & Qt::MetaModifier)
        bits |= superModifier;
    return bits;
}

Qt::KeyboardModifiers qtModifiersOf(std::uint32_t keyModifiers) {
    // Starts with no modifier set, so a mask of 0 gives none; bits outside the four are ignored.
    Qt::KeyboardModifiers held;
    held.setFlag(Qt::ShiftModifier, (keyModifiers & shiftModifier) != 0);
    held.setFlag(Qt::ControlModifier, (keyModifiers & ctrlModifier) != 0);
    held.setFlag(Qt::AltModifier, (keyModifiers & altModifier) != 0);
    held.setFlag(Qt::MetaModifier, (keyModifiers & superModifier) != 0);
    return held;
}

} // namespace karvo
