// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/PortalTrigger.h"

#include "shortcuts/KeyPositions.h"

#include <QHash>
#include <QStringList>

namespace karvo {
namespace {

// Keysym names of the keys whose label is not one already.
QString keysymOf(const QString& label) {
    // Built on the first call and kept for later ones. The keys must match the labels from
    // carbonKeyName letter for letter, since the lookup is exact.
    static const QHash<QString, QString> names = {
        {QStringLiteral("§"), QStringLiteral("section")},
        {QStringLiteral("="), QStringLiteral("equal")},
        {QStringLiteral("-"), QStringLiteral("minus")},
        {QStringLiteral("]"), QStringLiteral("bracketright")},
        {QStringLiteral("["), QStringLiteral("bracketleft")},
        {QStringLiteral("'"), QStringLiteral("apostrophe")},
        {QStringLiteral(";"), QStringLiteral("semicolon")},
        {QStringLiteral("\\"), QStringLiteral("backslash")},
        {QStringLiteral(","), QStringLiteral("comma")},
        {QStringLiteral("/"), QStringLiteral("slash")},
        {QStringLiteral("."), QStringLiteral("period")},
        {QStringLiteral("`"), QStringLiteral("grave")},
        {QStringLiteral("Space"), QStringLiteral("space")},
        {QStringLiteral("Backspace"), QStringLiteral("BackSpace")},
        {QStringLiteral("Page Up"), QStringLiteral("Page_Up")},
        {QStringLiteral("Page Down"), QStringLiteral("Page_Down")},
        {QStringLiteral("Volume Up"), QStringLiteral("XF86AudioRaiseVolume")},
        {QStringLiteral("Volume Down"), QStringLiteral("XF86AudioLowerVolume")},
        {QStringLiteral("Mute"), QStringLiteral("XF86AudioMute")},
        {QStringLiteral("Keypad ."), QStringLiteral("KP_Decimal")},
        {QStringLiteral("Keypad *"), QStringLiteral("KP_Multiply")},
        {QStringLiteral("Keypad +"), QStringLiteral("KP_Add")},
        {QStringLiteral("Keypad /"), QStringLiteral("KP_Divide")},
        {QStringLiteral("Keypad -"), QStringLiteral("KP_Subtract")},
        {QStringLiteral("Keypad ="), QStringLiteral("KP_Equal")},
        {QStringLiteral("Keypad Enter"), QStringLiteral("KP_Enter")},
    };
    // The table goes first because the rules below are coarser: "Keypad +" would otherwise turn
    // into "KP_+", which is no keysym name, instead of "KP_Add".
    if (const auto it = names.constFind(label); it != names.constEnd())
        return *it;
    // "A" becomes "a": the capital is the keysym of the shifted letter, and Shift is already given
    // as a modifier.
    if (label.size() == 1 && label.at(0).isLetter())
        return label.toLower();
    // The prefix with its space is seven characters long, so "Keypad 7" leaves "7" and gives
    // "KP_7".
    if (label.startsWith(QStringLiteral("Keypad ")))
        return QStringLiteral("KP_") + label.mid(7); // the digits
    return label; // digits, F-keys, Return, Tab, Escape, Home, End, Insert, Delete, arrows
}

} // namespace

QString portalTrigger(const Shortcut& shortcut) {
    const QString label = carbonKeyName(shortcut.carbonKeyCode);
    // An unnamed key gives an empty trigger even if modifiers are held; bindShortcuts then offers
    // the shortcut without a preferred trigger.
    if (label.isEmpty())
        return {};
    // The stored Carbon modifier bits are translated first, as the tests below use another set of
    // masks.
    const std::uint32_t m = keyModifiers(shortcut.carbonModifiers);
    QStringList parts;
    if (m & ctrlModifier)
        parts << QStringLiteral("CTRL");
    if (m & altModifier)
        parts << QStringLiteral("ALT");
    if (m & shiftModifier)
        parts << QStringLiteral("SHIFT");
    if (m & superModifier)
        parts << QStringLiteral("LOGO");
    // The key goes last, after modifiers in a fixed order: Shift and Ctrl with Page Up give
    // "CTRL+SHIFT+Page_Up", and F5 alone gives just "F5".
    parts << keysymOf(label);
    return parts.join(QLatin1Char('+'));
}

} // namespace karvo
