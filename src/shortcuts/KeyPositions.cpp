// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/KeyPositions.h"

#include <QCoreApplication>

#include <array>

namespace karvo {
namespace {

// Translates key codes between the Carbon and evdev numberings and gives keys their names, from
// one table with a row for each key. Lookups scan the table from the start, and a code without a
// row gives an empty result instead of a guess. keyEquivalentCharacter() alone reads a second
// table, indexed directly by the Carbon code. Nothing here depends on the active keyboard layout
// or changes at run time, so the functions can be called in any order.
struct KeyPosition {
    int carbon;
    int evdev;
    const char* name;
};

// Carbon virtual key codes (ANSI) beside the evdev code of the key at the same place. The
// names stay English here (the portal's triggers are made from them); the recorder shows
// them translated.
constexpr std::array<KeyPosition, 103> positions = {{
    {0, 30, "A"},
    {1, 31, "S"},
    {2, 32, "D"},
    {3, 33, "F"},
    {4, 35, "H"},
    {5, 34, "G"},
    {6, 44, "Z"},
    {7, 45, "X"},
    {8, 46, "C"},
    {9, 47, "V"},
    {10, 86, "§"},
    {11, 48, "B"},
    {12, 16, "Q"},
    {13, 17, "W"},
    {14, 18, "E"},
    {15, 19, "R"},
    {16, 21, "Y"},
    {17, 20, "T"},
    {18, 2, "1"},
    {19, 3, "2"},
    {20, 4, "3"},
    {21, 5, "4"},
    {22, 7, "6"},
    {23, 6, "5"},
    {24, 13, "="},
    {25, 10, "9"},
    {26, 8, "7"},
    {27, 12, "-"},
    {28, 9, "8"},
    {29, 11, "0"},
    {30, 27, "]"},
    {31, 24, "O"},
    {32, 22, "U"},
    {33, 26, "["},
    {34, 23, "I"},
    {35, 25, "P"},
    {36, 28, QT_TRANSLATE_NOOP("karvo::KeyNames", "Return")},
    {37, 38, "L"},
    {38, 36, "J"},
    {39, 40, "'"},
    {40, 37, "K"},
    {41, 39, ";"},
    {42, 43, "\\"},
    {43, 51, ","},
    {44, 53, "/"},
    {45, 49, "N"},
    {46, 50, "M"},
    {47, 52, "."},
    {48, 15, QT_TRANSLATE_NOOP("karvo::KeyNames", "Tab")},
    {49, 57, QT_TRANSLATE_NOOP("karvo::KeyNames", "Space")},
    {50, 41, "`"},
    {51, 14, QT_TRANSLATE_NOOP("karvo::KeyNames", "Backspace")},
    {53, 1, QT_TRANSLATE_NOOP("karvo::KeyNames", "Escape")},
    {64, 187, "F17"},
    {65, 83, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad .")},
    {67, 55, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad *")},
    {69, 78, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad +")},
    {72, 115, QT_TRANSLATE_NOOP("karvo::KeyNames", "Volume Up")},
    {73, 114, QT_TRANSLATE_NOOP("karvo::KeyNames", "Volume Down")},
    {74, 113, QT_TRANSLATE_NOOP("karvo::KeyNames", "Mute")},
    {75, 98, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad /")},
    {76, 96, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad Enter")},
    {78, 74, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad -")},
    {79, 188, "F18"},
    {80, 189, "F19"},
    {81, 117, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad =")},
    {82, 82, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 0")},
    {83, 79, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 1")},
    {84, 80, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 2")},
    {85, 81, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 3")},
    {86, 75, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 4")},
    {87, 76, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 5")},
    {88, 77, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 6")},
    {89, 71, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 7")},
    {90, 190, "F20"},
    {91, 72, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 8")},
    {92, 73, QT_TRANSLATE_NOOP("karvo::KeyNames", "Keypad 9")},
    {96, 63, "F5"},
    {97, 64, "F6"},
    {98, 65, "F7"},
    {99, 61, "F3"},
    {100, 66, "F8"},
    {101, 67, "F9"},
    {103, 87, "F11"},
    {105, 183, "F13"},
    {106, 186, "F16"},
    {107, 184, "F14"},
    {109, 68, "F10"},
    {111, 88, "F12"},
    {113, 185, "F15"},
    {114, 110, QT_TRANSLATE_NOOP("karvo::KeyNames", "Insert")},
    {115, 102, QT_TRANSLATE_NOOP("karvo::KeyNames", "Home")},
    {116, 104, QT_TRANSLATE_NOOP("karvo::KeyNames", "Page Up")},
    {117, 111, QT_TRANSLATE_NOOP("karvo::KeyNames", "Delete")},
    {118, 62, "F4"},
    {119, 107, QT_TRANSLATE_NOOP("karvo::KeyNames", "End")},
    {120, 60, "F2"},
    {121, 109, QT_TRANSLATE_NOOP("karvo::KeyNames", "Page Down")},
    {122, 59, "F1"},
    {123, 105, QT_TRANSLATE_NOOP("karvo::KeyNames", "Left")},
    {124, 106, QT_TRANSLATE_NOOP("karvo::KeyNames", "Right")},
    {125, 108, QT_TRANSLATE_NOOP("karvo::KeyNames", "Down")},
    {126, 103, QT_TRANSLATE_NOOP("karvo::KeyNames", "Up")},
}};

// The numbering has gaps, so the code can't serve as an index: 51 and 53 have rows and 52 has
// none, which gives null. The pointer leads into the constant table and stays valid for the whole
// run.
const KeyPosition* byCarbon(int code) {
    for (const KeyPosition& p : positions)
        if (p.carbon == code)
            return &p;
    return nullptr;
}

} // namespace

// Carbon 0, the A key, gives 30; Carbon 52 gives nothing. Callers use the empty result to turn
// down a shortcut whose key cannot be grabbed.
std::optional<int> evdevFromCarbon(int carbonKeyCode) {
    if (const KeyPosition* p = byCarbon(carbonKeyCode))
        return p->evdev;
    return std::nullopt;
}

// The exact reverse of evdevFromCarbon(), as long as no two rows share an evdev code; with a
// duplicate the first row would win. Both numberings are plain ints with overlapping ranges, so a
// mix-up goes unnoticed: evdev 105 is Left and gives Carbon 123, while Carbon 105 is F13.
std::optional<int> carbonFromEvdev(int evdevCode) {
    for (const KeyPosition& p : positions)
        if (p.evdev == evdevCode)
            return p.carbon;
    return std::nullopt;
}

// The table is separate because its answers differ from the key names: letters are lowercase, and
// keys such as Return or the comma have none. Keypad digits lie beyond its end, so Keypad 1, code
// 83, gives an empty string although "1", code 18, gives its digit.
QString keyEquivalentCharacter(int carbonKeyCode) {
    // Letters, digits, "=" and "-": the codes 0-9, 11-29, 31, 32, 34, 35, 37, 38, 40, 45, 46.
    static constexpr const char* characters[47] = {
        "a", "s", "d", "f", "h", "g", "z", "x", "c", "v", "",  "b", "q", "w", "e", "r",
        "y", "t", "1", "2", "3", "4", "6", "5", "=", "9", "7", "-", "8", "0", "",  "o",
        "u", "",  "i", "p", "",  "l", "j", "",  "k", "",  "",  "",  "",  "n", "m"};
    // The bounds match the 47 entries, 0 to 46, and must move with the array, since the code is
    // used as an index without another check.
    if (carbonKeyCode < 0 || carbonKeyCode > 46)
        return {};
    // Gaps inside the range, such as 10 and 33, hold an empty string and so read the same as a
    // code outside it.
    return QString::fromLatin1(characters[carbonKeyCode]);
}

// Decided by the name: an F followed by a digit from 1 to 9. Code 96, "F5", passes; code 3, the
// letter "F", fails because its second character is the terminating zero. A new row with a name of
// that form would also be allowed as a shortcut without modifiers.
bool isFunctionKey(int carbonKeyCode) {
    const KeyPosition* p = byCarbon(carbonKeyCode);
    return p && p->name[0] == 'F' && p->name[1] >= '1' && p->name[1] <= '9';
}

QString carbonKeyName(int carbonKeyCode) {
    // Read as UTF-8 because of "§", which takes two bytes there and would become two characters if
    // read as Latin-1. The English name is also the lookup key for its translation, so rewording
    // one in the table loses its translations.
    if (const KeyPosition* p = byCarbon(carbonKeyCode))
        return QString::fromUtf8(p->name);
    return {};
}

} // namespace karvo
