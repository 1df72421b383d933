// SPDX-License-Identifier: GPL-3.0-or-later
// The global-shortcut library: the stored form, the key and modifier maps, and keeping the
// grabs in step with the store.
#include "core/Log.h"
#include "core/Settings.h"
#include "shortcuts/KeyGrabShortcuts.h"
#include "shortcuts/KeyPositions.h"
#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutNames.h"
#include "shortcuts/ShortcutStore.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

using namespace karvo;

namespace {

// Tests the path of a global shortcut from its stored JSON to the grabbed key. The first tests
// check the pieces alone: the JSON form, the maps between Carbon and evdev key codes, the
// characters, modifiers and labels. The fixture tests then join a ShortcutStore, a
// KeyGrabShortcuts and a fake grabber, so that a change in the settings shows up as a grab, an
// ungrab or a refusal line. They share one settings file, emptied before each test, and entries
// meant to exist at the start are written before the store is built.
TEST(ShortcutJson, RoundTripsAndWritesTheStoredForm) {
    const Shortcut s{17, carbon::command | carbon::shift};
    // The text is compared exactly, so member order and the lack of spaces are fixed for writing.
    // 768 is command (256) plus shift (512).
    EXPECT_EQ(shortcutToJson(s), QStringLiteral(R"({"carbonKeyCode":17,"carbonModifiers":768})"));
    for (int code = 0; code < 128; ++code) {
        if (!evdevFromCarbon(code))
            continue;
        // No modifier, all of them, and a mix. A key without modifiers must survive the JSON form
        // too; whether it may be used is decided later, in readStoredShortcuts.
        for (std::uint32_t m : {0u, carbon::allModifiers, carbon::control | carbon::option}) {
            const Shortcut in{code, m};
            EXPECT_EQ(shortcutFromJson(shortcutToJson(in)), in) << code << " " << m;
        }
    }
    // Member order and spacing are the writer's business.
    EXPECT_EQ(
        shortcutFromJson(QStringLiteral(R"( { "carbonModifiers" : 4096, "carbonKeyCode": 0 } )")),
        (Shortcut{0, carbon::control}));
}

TEST(ShortcutJson, AnythingElseIsNoShortcut) {
    // The rows go from the wrong JSON type through missing, extra and mistyped members to numbers
    // out of range. 128 is one past the last key code, 1e300 fits no integer, and 4294967296 is
    // 2^32, which would become 0, a valid modifier value, if it were cut to 32 bits.
    const char* bad[] = {
        "",
        "null",
        "[]",
        "[0, 256]",
        "17",
        R"("{\"carbonKeyCode\":17,\"carbonModifiers\":256}")",
        R"({"carbonKeyCode":17})",
        R"({"carbonModifiers":256})",
        R"({"carbonKeyCode":17,"carbonModifiers":256,"extra":1})",
        R"({"carbonKeyCode":"17","carbonModifiers":256})",
        R"({"carbonKeyCode":17,"carbonModifiers":"256"})",
        R"({"carbonKeyCode":17.5,"carbonModifiers":256})",
        R"({"carbonKeyCode":-1,"carbonModifiers":256})",
        R"({"carbonKeyCode":128,"carbonModifiers":256})",
        R"({"carbonKeyCode":1e300,"carbonModifiers":256})",
        R"({"carbonKeyCode":52,"carbonModifiers":256})",  // no key at that position
        R"({"carbonKeyCode":17,"carbonModifiers":1024})", // Caps Lock is no modifier of a shortcut
        R"({"carbonKeyCode":17,"carbonModifiers":-256})",
        R"({"carbonKeyCode":17,"carbonModifiers":4294967296})",
        R"({"carbonKeyCode":true,"carbonModifiers":256})",
        R"({"carbonKeyCode":17,"carbonModifiers":256)",
        R"({"carbonKeyCode":17,"carbonKeyCode":17})",
    };
    for (const char* text : bad)
        EXPECT_EQ(shortcutFromJson(QString::fromUtf8(text)), std::nullopt) << text;
}

// Most damaged texts should be refused, but some stay valid, for example when 40 becomes another
// key code. So the test does not ask for a refusal, only that whatever is accepted has a real key
// and known modifiers.
TEST(ShortcutJson, RandomDamageNeverYieldsAnInvalidShortcut) {
    // The fixed seed gives the same edits on each run, so a failure can be repeated.
    QRandomGenerator random(11);
    const QByteArray good = shortcutToJson(Shortcut{40, carbon::command}).toUtf8();
    // Made mostly of characters the format itself uses, so that an edit often leaves text close to
    // valid JSON instead of plain noise.
    const QByteArray alphabet = QByteArrayLiteral("{}[]\":,0123456789.-e carbonKeyCodeMifrs");
    for (int round = 0; round < 20000; ++round) {
        QByteArray text = good;
        // One to four edits, since bounded(4) gives 0 to 3.
        for (int edits = 1 + random.bounded(4); edits > 0; --edits) {
            // The position may equal the length. An insert then appends and a remove does nothing,
            // but an overwrite would be out of bounds and is guarded below.
            const int at = random.bounded(static_cast<int>(text.size()) + 1);
            const char c = alphabet[random.bounded(static_cast<int>(alphabet.size()))];
            switch (random.bounded(3)) {
            case 0:
                text.insert(at, c);
                break;
            case 1:
                text.remove(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = c;
            }
        }
        const std::optional<Shortcut> s = shortcutFromJson(QString::fromLatin1(text));
        if (!s)
            continue;
        EXPECT_TRUE(evdevFromCarbon(s->carbonKeyCode)) << text.constData();
        EXPECT_EQ(s->carbonModifiers & ~carbon::allModifiers, 0u) << text.constData();
    }
}

TEST(KeyPositions, MapBothWaysAtTheSamePlace) {
    struct Case {
        int carbon;
        int evdev;
    };
    // Letters, digits, punctuation, the named keys, function keys, arrows, the keypad.
    const Case cases[] = {{0, 30},    {12, 16},   {46, 50},   {29, 11},   {18, 2},    {27, 12},
                          {24, 13},   {33, 26},   {30, 27},   {41, 39},   {39, 40},   {42, 43},
                          {43, 51},   {47, 52},   {44, 53},   {50, 41},   {36, 28},   {48, 15},
                          {49, 57},   {53, 1},    {51, 14},   {117, 111}, {122, 59},  {120, 60},
                          {111, 88},  {105, 183}, {90, 190},  {123, 105}, {124, 106}, {125, 108},
                          {126, 103}, {115, 102}, {119, 107}, {116, 104}, {121, 109}, {82, 82},
                          {92, 73},   {76, 96},   {65, 83},   {75, 98},   {67, 55}};
    for (const Case& c : cases) {
        EXPECT_EQ(evdevFromCarbon(c.carbon), c.evdev) << "carbon " << c.carbon;
        EXPECT_EQ(carbonFromEvdev(c.evdev), c.carbon) << "evdev " << c.evdev;
    }
    // One position per key, both ways.
    std::set<int> evdevSeen;
    for (int code = 0; code < 128; ++code) {
        const std::optional<int> e = evdevFromCarbon(code);
        if (!e)
            continue;
        // insert() reports false for a value already in the set, so two Carbon codes sharing one
        // evdev code fail here, even for keys absent from the table above.
        EXPECT_TRUE(evdevSeen.insert(*e).second) << "evdev " << *e << " twice";
        EXPECT_EQ(carbonFromEvdev(*e), code);
    }
    EXPECT_EQ(evdevFromCarbon(52), std::nullopt);
    EXPECT_EQ(carbonFromEvdev(29), std::nullopt); // Ctrl itself is no shortcut key
}

TEST(KeyPositions, KeyEquivalentCharacters) {
    // The index in this string is the Carbon key code: 0 is a, 17 is t, 46 is m. A space marks a
    // code without a character, which is not the same as one without a key: code 33 maps to evdev
    // 26 above, yet its character is empty.
    const QString expected = QStringLiteral("asdfhgzxcv bqweryt123465=97-80 ou ip lj k    nm");
    for (int code = 0; code <= 46; ++code) {
        const QString c = expected.mid(code, 1);
        EXPECT_EQ(keyEquivalentCharacter(code), c == QStringLiteral(" ") ? QString() : c)
            << "code " << code;
    }
    // Codes around and past the end of the string. 49 has a key in the table above but gives no
    // character, and -1 must be handled as well.
    for (int code : {47, 49, 53, 76, 122, 126, 127, -1})
        EXPECT_EQ(keyEquivalentCharacter(code), QString()) << "code " << code;
}

// The names mislead here: carbon::control becomes Super, while carbon::command becomes Ctrl.
// Mixing them up would grab the wrong combination for every recorded shortcut that uses either.
TEST(ShortcutModifiers, CommandIsCtrlOptionIsAltControlIsSuper) {
    EXPECT_EQ(keyModifiers(carbon::command), std::uint32_t{ctrlModifier});
    EXPECT_EQ(keyModifiers(carbon::option), std::uint32_t{altModifier});
    EXPECT_EQ(keyModifiers(carbon::control), std::uint32_t{superModifier});
    EXPECT_EQ(keyModifiers(carbon::shift), std::uint32_t{shiftModifier});
    // With no counterpart among the grabbed modifiers, the Function bit vanishes. A key with only
    // that bit would be grabbed bare, which is why readStoredShortcuts refuses it.
    EXPECT_EQ(keyModifiers(carbon::function), 0u);
    // Runs through all sixteen values of four modifier bits, so combinations are covered as well
    // as single modifiers.
    for (std::uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(keyModifiers(carbonModifiers(k)), k);
    EXPECT_EQ(shortcutLabel(Shortcut{17, carbon::control | carbon::option}),
              QStringLiteral("Alt+Super+T"));
    EXPECT_EQ(shortcutLabel(Shortcut{36, carbon::command | carbon::shift}),
              QStringLiteral("Ctrl+Shift+Return"));
}

// Remembers grabs; a combination in `taken` belongs to someone else.
class FakeGrabber final : public KeyGrabber {
public:
    // Only an exact match in taken is refused. A refused try leaves no trace in grabs or calls, so
    // calls lists successful grabs and all ungrabs.
    Result grab(const KeyCombination& c) override {
        if (std::find(taken.begin(), taken.end(), c) != taken.end())
            return Result::taken;
        grabs.push_back(c);
        calls.push_back({true, c});
        return Result::grabbed;
    }
    // The call is noted even if the combination was not held, so a needless ungrab shows up in
    // calls.
    void ungrab(const KeyCombination& c) override {
        calls.push_back({false, c});
        grabs.erase(std::remove(grabs.begin(), grabs.end(), c), grabs.end());
    }
    void setReleaseHandler(std::function<void(const KeyCombination&)> h) override {
        release = std::move(h);
    }

    // Kept in the order of grabbing. Comparing the whole vector therefore also catches a
    // combination grabbed twice or left behind.
    std::vector<KeyCombination> grabs;
    std::vector<KeyCombination> taken;
    // Tests call this to play the release of a key combination. It does not look at grabs, so a
    // combination no longer held can be sent too. Calling it before a handler is set throws
    // std::bad_function_call.
    std::function<void(const KeyCombination&)> release;
    std::vector<std::pair<bool, KeyCombination>> calls; // true: grab
};

class KeyGrabShortcutsTest : public ::testing::Test {
protected:
    // The settings outlive a single test, so entries left by an earlier one would otherwise be
    // read and grabbed by the next store.
    void SetUp() override {
        QSettings settings = appSettings();
        settings.clear();
    }

    // Keeps the order of shortcutNames. That order matters: of two names on one combination, the
    // earlier one gets it.
    QStringList names() const {
        QStringList n;
        for (const ShortcutName& s : shortcutNames)
            n << QLatin1String(s.name);
        return n;
    }

    // As a member of the fixture it outlives the KeyGrabShortcuts that each test creates locally
    // and that holds on to it.
    FakeGrabber grabber;
    // Counts the runs of each action. Reading a name that never ran inserts it with 0, so the
    // checks need no lookup first.
    std::map<QString, int> runs;

    // Gives each name an action that counts its runs. The name is captured by value, because the
    // list it comes from is gone once the loop ends.
    void registerAll(KeyGrabShortcuts& shortcuts) {
        for (const QString& n : names())
            shortcuts.onKeyUp(n, [this, n] { ++runs[n]; });
    }
};

// The same combination in both forms: evdev code 20 and Carbon code 17 are the T key. The grabber
// sees the first form, the store and the JSON the second.
const KeyCombination ctrlShiftT{20, ctrlModifier | shiftModifier};
const Shortcut ctrlShiftTShortcut{17, carbon::command | carbon::shift};

TEST_F(KeyGrabShortcutsTest, FollowsRecordingChangingAndClearingAtOnce) {
    // Recorded before the start: grabbed as soon as its action is registered.
    appSettings().setValue(QStringLiteral("GlobalShortcuts_captureText"),
                           shortcutToJson(ctrlShiftTShortcut));
    ShortcutStore store(names());
    KeyGrabShortcuts shortcuts(store, grabber);
    registerAll(shortcuts);
    EXPECT_EQ(grabber.grabs, std::vector<KeyCombination>{ctrlShiftT});

    // The action belongs to the release of the combination, and only the name recorded for it may
    // run.
    grabber.release(ctrlShiftT);
    EXPECT_EQ(runs[QStringLiteral("captureText")], 1);
    EXPECT_EQ(runs[QStringLiteral("captureImage")], 0);

    // Changing moves the grab; the stored entry is the JSON string.
    const Shortcut altF5{96, carbon::option};
    shortcuts.setShortcut(QStringLiteral("captureText"), altF5);
    // Carbon code 96 is evdev 63, and option is Alt. The vector holds just this one, so the old
    // grab is gone.
    EXPECT_EQ(grabber.grabs, (std::vector<KeyCombination>{{63, altModifier}}));
    EXPECT_EQ(appSettings().value(QStringLiteral("GlobalShortcuts_captureText")).toString(),
              QStringLiteral(R"({"carbonKeyCode":96,"carbonModifiers":2048})"));
    // The fake passes on the old combination although it is no longer grabbed. The count must stay
    // at 1, which shows that the link from combination to action went away with the grab.
    grabber.release(ctrlShiftT);
    EXPECT_EQ(runs[QStringLiteral("captureText")], 1);

    // Clearing removes the entry and the grab.
    shortcuts.setShortcut(QStringLiteral("captureText"), std::nullopt);
    EXPECT_TRUE(grabber.grabs.empty());
    EXPECT_FALSE(appSettings().contains(QStringLiteral("GlobalShortcuts_captureText")));
    EXPECT_EQ(shortcuts.shortcut(QStringLiteral("captureText")), std::nullopt);
}

TEST_F(KeyGrabShortcutsTest, ATakenCombinationIsReportedAndRetriedOnTheNextChange) {
    // Set before any shortcut is recorded, so the very first try to grab the combination is
    // refused.
    grabber.taken = {ctrlShiftT};
    ShortcutStore store(names());
    KeyGrabShortcuts shortcuts(store, grabber);
    registerAll(shortcuts);
    QStringList takenSignals;
    QObject::connect(&shortcuts, &GlobalShortcuts::takenChanged,
                     [&](const QString& n) { takenSignals << n; });

    shortcuts.setShortcut(QStringLiteral("captureImage"), ctrlShiftTShortcut);
    EXPECT_TRUE(shortcuts.isTaken(QStringLiteral("captureImage")));
    EXPECT_EQ(takenSignals, QStringList{QStringLiteral("captureImage")});
    EXPECT_TRUE(grabber.grabs.empty());
    // Still recorded: the menu shows it, and the user decides.
    EXPECT_EQ(shortcuts.shortcut(QStringLiteral("captureImage")), ctrlShiftTShortcut);

    // Moving to a free combination clears the taken mark, and that change is signalled too, which
    // makes two signals in all: one for each change of state.
    shortcuts.setShortcut(QStringLiteral("captureImage"), Shortcut{0, carbon::command});
    EXPECT_FALSE(shortcuts.isTaken(QStringLiteral("captureImage")));
    EXPECT_EQ(takenSignals.size(), 2);
    EXPECT_EQ(grabber.grabs, (std::vector<KeyCombination>{{30, ctrlModifier}}));
}

TEST_F(KeyGrabShortcutsTest, OfTwoNamesOnOneCombinationTheEarlierOneHoldsIt) {
    ShortcutStore store(names());
    KeyGrabShortcuts shortcuts(store, grabber);
    registerAll(shortcuts);
    QStringList lines;
    // The sink holds a reference to a local variable, so it has to be reset before the test
    // returns; a later log line would otherwise write to a dead list.
    setLineSink([&](const QString& line) { lines << line; });
    // In either order of writing: the first name in the fixed order wins, the other is told.
    for (const bool textFirst : {false, true}) {
        // In the second round, clearing captureImage first lets the stored captureText entry take
        // the combination for a moment, until it is cleared as well. The exact check of lines
        // below means that this handover must not log anything.
        lines.clear();
        runs.clear();
        shortcuts.setShortcut(QStringLiteral("captureImage"), std::nullopt);
        shortcuts.setShortcut(QStringLiteral("captureText"), std::nullopt);
        const QString a =
            textFirst ? QStringLiteral("captureText") : QStringLiteral("captureImage");
        const QString b =
            textFirst ? QStringLiteral("captureImage") : QStringLiteral("captureText");
        // In the first round captureImage is there first and captureText is refused. In the second
        // captureText already holds the combination and must give it up when captureImage, earlier
        // in the order, is written.
        shortcuts.setShortcut(a, ctrlShiftTShortcut);
        shortcuts.setShortcut(b, ctrlShiftTShortcut);
        EXPECT_EQ(grabber.grabs, std::vector<KeyCombination>{ctrlShiftT});
        EXPECT_EQ(shortcuts.shortcut(QStringLiteral("captureImage")), ctrlShiftTShortcut);
        // The loser reads as having no shortcut although its entry stays in the settings, which
        // the last part of this test relies on.
        EXPECT_EQ(shortcuts.shortcut(QStringLiteral("captureText")), std::nullopt);
        grabber.release(ctrlShiftT);
        EXPECT_EQ(runs[QStringLiteral("captureImage")], 1) << textFirst;
        EXPECT_EQ(runs[QStringLiteral("captureText")], 0) << "two captures at once";
        EXPECT_EQ(lines, QStringList{QStringLiteral("Ignoring the shortcut Ctrl+Shift+T of Capture "
                                                    "Text in the settings file: Capture Image "
                                                    "uses it")});
    }
    // The file still holds the loser's entry: it takes the combination over, and keeps the grab.
    shortcuts.setShortcut(QStringLiteral("captureImage"), std::nullopt);
    EXPECT_EQ(grabber.grabs, std::vector<KeyCombination>{ctrlShiftT}) << "captureText lost it";
    grabber.release(ctrlShiftT);
    // runs was last cleared at the start of the second round. captureImage keeps its 1 from there,
    // and this release adds one for captureText only.
    EXPECT_EQ(runs[QStringLiteral("captureText")], 1);
    EXPECT_EQ(runs[QStringLiteral("captureImage")], 1);
    setLineSink({});
}

// Rows of the three entries as the file holds them (nullptr: none) and what each name gets.
TEST(StoredShortcuts, ABareKeyTheFunctionBitAndADuplicateAreRefusedWithAReason) {
    const char* ctrlA = R"({"carbonKeyCode":0,"carbonModifiers":256})";
    const char* ctrlShiftTJson = R"({"carbonKeyCode":17,"carbonModifiers":768})";
    const std::optional<Shortcut> none;
    const Shortcut ctrlAShortcut{0, carbon::command};
    // The three arrays run in the order of shortcutNames, with Start Capture first, then Capture
    // Image and Capture Text.
    struct Row {
        const char* what;
        std::array<const char*, 3> file;
        std::array<std::optional<Shortcut>, 3> expected;
        std::array<const char*, 3> refusal; // a part of the line; nullptr: none
    };
    // 131328 is the Function bit 131072 plus command 256, so Ctrl does not save an entry that has
    // the Function bit. A bare F-key passes where a bare letter does not. Refusal comes before the
    // check for duplicates: a refused entry on A leaves Ctrl+A free for the next name.
    const Row rows[] = {
        {"bare a",
         {nullptr, R"({"carbonKeyCode":0,"carbonModifiers":0})", nullptr},
         {none, none, none},
         {nullptr,
          "of Capture Image in the settings file: without Ctrl, Alt, Shift or Super it "
          "would take A from every application",
          nullptr}},
        {"Function bit alone",
         {R"({"carbonKeyCode":0,"carbonModifiers":131072})", nullptr, nullptr},
         {none, none, none},
         {"of Start Capture in the settings file: the Function modifier has no key here, so it "
          "would take A from every application",
          nullptr, nullptr}},
        {"Function bit with Ctrl",
         {nullptr, nullptr, R"({"carbonKeyCode":0,"carbonModifiers":131328})"},
         {none, none, none},
         {nullptr, nullptr, "Capture Text in the settings file: the Function modifier"}},
        {"a bare F-key, as the recorder takes it",
         {nullptr, R"({"carbonKeyCode":96,"carbonModifiers":0})", nullptr},
         {none, Shortcut{96, 0}, none},
         {nullptr, nullptr, nullptr}},
        {"three names on one combination",
         {ctrlA, ctrlA, ctrlA},
         {ctrlAShortcut, none, none},
         {nullptr, "Ctrl+A of Capture Image in the settings file: Start Capture uses it",
          "Ctrl+A of Capture Text in the settings file: Start Capture uses it"}},
        {"the later two on one",
         {ctrlA, ctrlShiftTJson, ctrlShiftTJson},
         {ctrlAShortcut, ctrlShiftTShortcut, none},
         {nullptr, nullptr, "of Capture Text in the settings file: Capture Image uses it"}},
        {"a refused name holds nothing",
         {R"({"carbonKeyCode":0,"carbonModifiers":131328})", ctrlA, nullptr},
         {none, ctrlAShortcut, none},
         {"Function modifier", nullptr, nullptr}},
        {"not a shortcut",
         {"{\"carbonKeyCode\":0", nullptr, ""},
         {none, none, none},
         {"of Start Capture in the settings file: it is not a recorded shortcut", nullptr,
          "of Capture Text in the settings file: it is not a recorded shortcut"}},
    };
    QStringList names;
    for (const ShortcutName& n : shortcutNames)
        names << QLatin1String(n.name);
    for (const Row& row : rows) {
        QList<QVariant> entries;
        // A null pointer becomes an invalid QVariant, meaning no entry and nothing to report. An
        // empty string is an entry, and is refused with a reason, as the last row shows.
        for (const char* e : row.file)
            entries << (e ? QVariant(QString::fromUtf8(e)) : QVariant());
        const std::vector<StoredShortcut> got = readStoredShortcuts(names, entries);
        // Must stop the test on failure, since the loop below indexes three elements.
        ASSERT_EQ(got.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const std::string name = shortcutNames[i].name;
            EXPECT_EQ(got[i].shortcut, row.expected[i]) << row.what << ", " << name;
            // Only a part of the line is compared where a refusal is expected. Where none is, the
            // text must be exactly empty, so a stray reason beside a valid shortcut fails.
            if (row.refusal[i])
                EXPECT_TRUE(got[i].refusal.contains(QLatin1String(row.refusal[i])))
                    << row.what << ": " << got[i].refusal.toStdString();
            else
                EXPECT_EQ(got[i].refusal, QString()) << row.what << ", " << name;
        }
    }
    // Anything but a string is no shortcut either.
    const auto got = readStoredShortcuts(names, {QVariant(42), QVariant(), QVariant()});
    EXPECT_EQ(got[0].shortcut, std::nullopt);
    EXPECT_TRUE(got[0].refusal.contains(QLatin1String("not a recorded shortcut")));
}

TEST_F(KeyGrabShortcutsTest, ARefusedEntryIsNeverGrabbedAndToldOnce) {
    QStringList lines;
    setLineSink([&](const QString& line) { lines << line; });
    {
        // The inner scope destroys this object, which writes its pending changes out before the
        // store is built.
        QSettings settings = appSettings();
        settings.setValue(QStringLiteral("GlobalShortcuts_captureImage"),
                          QStringLiteral(R"({"carbonKeyCode":0,"carbonModifiers":131072})"));
        settings.setValue(QStringLiteral("GlobalShortcuts_captureText"),
                          QStringLiteral(R"({"carbonKeyCode":0,"carbonModifiers":0})"));
    }
    ShortcutStore store(names());
    KeyGrabShortcuts shortcuts(store, grabber);
    registerAll(shortcuts);
    EXPECT_TRUE(grabber.grabs.empty()) << "the bare a is grabbed";
    EXPECT_EQ(shortcuts.shortcut(QStringLiteral("captureImage")), std::nullopt);
    // One line for each of the two refused entries.
    EXPECT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    // The entries are read again unchanged, and the same refusals must not be logged a second
    // time.
    store.reload();
    EXPECT_EQ(lines.size(), 2) << "said again";
    // Fixed in the file: grabbed, and nothing more to say.
    shortcuts.setShortcut(QStringLiteral("captureImage"), ctrlShiftTShortcut);
    EXPECT_EQ(grabber.grabs, std::vector<KeyCombination>{ctrlShiftT});
    // The entry of captureText is still refused at this point, but a change to another name is no
    // reason to repeat its line.
    EXPECT_EQ(lines.size(), 2);
    setLineSink({});
}

TEST_F(KeyGrabShortcutsTest, AnotherProcessWritingTheFileIsFollowed) {
    ShortcutStore store(names());
    KeyGrabShortcuts shortcuts(store, grabber);
    registerAll(shortcuts);
    const QString file = appSettings().fileName();
    {
        // What another process does: its own QSettings on the same file.
        QSettings other(file, QSettings::IniFormat);
        // Written behind the back of the store: neither setShortcut nor reload is called, so the
        // grab can only come from noticing the change.
        other.setValue(QStringLiteral("GlobalShortcuts_captureScreenshot"),
                       shortcutToJson(ctrlShiftTShortcut));
        other.setValue(QStringLiteral("GlobalShortcuts_captureImage"), 42); // not a string
    }
    // Waits with the event loop running, which file notifications need to be delivered, and goes
    // on as soon as the grab appears. The five seconds are only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grabber.grabs.empty(); }, 5000));
    EXPECT_EQ(grabber.grabs, std::vector<KeyCombination>{ctrlShiftT});
    EXPECT_EQ(shortcuts.shortcut(QStringLiteral("captureImage")), std::nullopt);
    {
        QSettings other(file, QSettings::IniFormat);
        other.remove(QStringLiteral("GlobalShortcuts_captureScreenshot"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return grabber.grabs.empty(); }, 5000));
}

TEST_F(KeyGrabShortcutsTest, AFileWrittenInPlaceMovesOnlyTheChangedGrab) {
    const QString file = appSettings().fileName();
    {
        QSettings settings = appSettings();
        settings.setValue(QStringLiteral("GlobalShortcuts_captureScreenshot"),
                          shortcutToJson(Shortcut{0, carbon::command}));
        settings.setValue(QStringLiteral("GlobalShortcuts_captureImage"),
                          shortcutToJson(ctrlShiftTShortcut));
        settings.setValue(QStringLiteral("GlobalShortcuts_captureText"),
                          shortcutToJson(Shortcut{96, carbon::option}));
    }
    // Takes the bytes as QSettings wrote them, so the rewrite below differs in one key code and
    // not in format or order.
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    ShortcutStore store(names());
    KeyGrabShortcuts shortcuts(store, grabber);
    registerAll(shortcuts);
    ASSERT_EQ(grabber.grabs.size(), 3u);
    // Drops the three grabs of the start, so that calls lists only what the rewrite causes.
    grabber.calls.clear();

    // Another program rewrites the file where it is: emptied, half written, then the rest.
    QByteArray after = before;
    after.replace("17,", "18,"); // Capture Image: Ctrl+Shift+T to Ctrl+Shift+1
    // A second watcher on the same file tells the test when a notification has reached this
    // process. Without it, the check for no calls could pass merely because nothing had arrived
    // yet.
    QFileSystemWatcher seen({file});
    QSignalSpy changed(&seen, &QFileSystemWatcher::fileChanged);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cuts the file before the entry of Capture Image. A store that read this state would find the
    // entry missing and ungrab Ctrl+Shift+T, which would show in calls.
    f.write(after.left(after.indexOf("GlobalShortcuts_captureImage")));
    // Pushes the first part out while the file stays open, as otherwise it could wait in the
    // buffer and reach the disk together with the rest.
    f.flush();
    ASSERT_TRUE(changed.wait(5000));
    QTest::qWait(200); // the store had as long to read the half file
    EXPECT_TRUE(grabber.calls.empty()) << "the half-written file was read";
    f.write(after.mid(after.indexOf("GlobalShortcuts_captureImage")));
    f.close();
    // Carbon code 18, put into the file above, is evdev code 2, the digit 1.
    const KeyCombination ctrlShift1{2, ctrlModifier | shiftModifier};
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(grabber.grabs.begin(), grabber.grabs.end(), ctrlShift1) !=
                   grabber.grabs.end();
        },
        5000));
    // The old combination is released before the new one is grabbed. The exact comparison also
    // shows that the other two shortcuts, Ctrl+A and Alt+F5, were not let go and grabbed again.
    const std::vector<std::pair<bool, KeyCombination>> moved = {{false, ctrlShiftT},
                                                                {true, ctrlShift1}};
    EXPECT_EQ(grabber.calls, moved);
}

} // namespace
