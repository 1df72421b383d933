// SPDX-License-Identifier: GPL-3.0-or-later
// The three shortcut entries of the settings file, one a line of the input. Whatever they
// hold, what is grabbed is a key with a position, a modifier (or an F-key) and no unknown bit,
// no two names share one, and every entry that is not used says why.
#include "shortcuts/KeyPositions.h"
#include "shortcuts/ShortcutNames.h"
#include "shortcuts/ShortcutStore.h"

#include <cstdint>
#include <cstdlib>

using namespace karvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList names;
    for (const ShortcutName& n : shortcutNames)
        names << QLatin1String(n.name);
    QList<QVariant> entries;
    for (const QByteArray& line : bytes.split('\n').mid(0, 3))
        entries << QVariant(QString::fromUtf8(line));
    while (entries.size() < 3)
        entries << QVariant();
    const std::vector<StoredShortcut> read = readStoredShortcuts(names, entries);
    if (read.size() != 3)
        std::abort();
    for (std::size_t i = 0; i < read.size(); ++i) {
        const StoredShortcut& s = read[i];
        if (!s.shortcut) {
            if (entries[static_cast<qsizetype>(i)].isValid() == s.refusal.isEmpty())
                std::abort(); // refused in silence, or a reason for nothing
            continue;
        }
        if (!s.refusal.isEmpty() || shortcutRefusal(*s.shortcut) ||
            !evdevFromCarbon(s.shortcut->carbonKeyCode) ||
            (s.shortcut->carbonModifiers & ~carbon::allModifiers) != 0)
            std::abort();
        // The stored form reads back as itself.
        if (shortcutFromJson(shortcutToJson(*s.shortcut)) != s.shortcut)
            std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (read[j].shortcut == s.shortcut)
                std::abort();
        (void)shortcutLabel(*s.shortcut);
    }
    return 0;
}
