/*
 * Runs Preferences against a real settings file in a temporary directory and checks what its
 * readers return for well-typed, wrongly typed, malformed, missing and unreadable content. The
 * fixture diverts log lines into a list, so a test can count complaints as well as compare values.
 * Some tests write raw bytes and read them through Preferences; others store through the setters
 * and read back. One rule runs through them: a file that cannot be understood yields the defaults,
 * refuses changes and is left alone.
 */
#include "core/Log.h"
#include "preferences/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace karvo {
namespace {

struct PreferencesTest : ::testing::Test {
    // Has to stay above path, whose initializer calls it: members are built in declaration order.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("karvo.conf"));
    QStringList lines;

    void SetUp() override {
        // The sink captures this, so TearDown must replace it before the fixture dies; a later
        // line would be appended to a destroyed list.
        setLineSink([this](const QString& line) { lines << line; });
    }
    void TearDown() override { setLineSink({}); }

    // A failed ASSERT leaves only this helper, not the calling test. The bytes are on disk on
    // return, because f closes as it goes out of scope.
    void writeFile(const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // An unopenable file and an empty one both give an empty array, so compare only with non-empty
    // content.
    QByteArray readFile() {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// What each reader sees for what the file holds, written as a person or Qt would write it.
TEST_F(PreferencesTest, EachReaderSeesItsValueOrItsDefault) {
    struct Row {
        const char* name;
        QByteArray file;
        // nullopt means no usable stored value, while QString() means a stored empty string. Qt
        // compares null and empty strings as equal, so either satisfies that row.
        std::optional<QString> folder;
        bool highlight;
        bool menuBar;
    };
    const QString downloads = defaultSaveFolder();
    // Both bool defaults are true, so the row storing false is the one that proves a stored value
    // gets through. QVariant::toBool() would turn "0" and "False" into false; here they count as
    // wrong types and give true. The binary row passes a length because a NUL sits among its
    // bytes.
    const std::vector<Row> rows = {
        {"empty file", "", std::nullopt, true, true},
        {"other keys only", "[General]\nother=1\n", std::nullopt, true, true},
        {"right types",
         "[General]\nsaveFolderPath=/data/shots\nhighlightText=false\nshowInMenuBar=false\n",
         QStringLiteral("/data/shots"), false, false},
        {"true stored", "[General]\nhighlightText=true\nshowInMenuBar=true\n", std::nullopt, true,
         true},
        {"empty folder is a stored string", "[General]\nsaveFolderPath=\n", QString(), true, true},
        // Wrong types: as if nothing were stored.
        {"list and size",
         "[General]\nsaveFolderPath=/a, /b\nhighlightText=@Size(1 2)\nshowInMenuBar=0\n",
         std::nullopt, true, true},
        {"words that are no Bool", "[General]\nhighlightText=no\nshowInMenuBar=False\n",
         std::nullopt, true, true},
        {"byte array folder", "[General]\nsaveFolderPath=@ByteArray(/x)\n", std::nullopt, true,
         true},
        // Malformed: the defaults for every key, even the ones that parse.
        {"garbage line",
         "[General]\nsaveFolderPath=/data/shots\nnot a setting\n"
         "highlightText=false\n",
         std::nullopt, true, true},
        {"binary noise", QByteArray("\x01\x02\xff\xfe\0zz=\n[[[\n", 12), std::nullopt, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(row.file);
        const Preferences prefs(path);
        EXPECT_EQ(prefs.storedSaveFolderPath(), row.folder);
        // A stored empty folder is returned as it is: value_or() replaces only nullopt, so that
        // row expects "" and not the default folder.
        EXPECT_EQ(prefs.saveFolderPath(), row.folder.value_or(downloads));
        EXPECT_EQ(prefs.highlightText(), row.highlight);
        EXPECT_EQ(prefs.showInMenuBar(), row.menuBar);
    }
}

TEST_F(PreferencesTest, NoFileGivesDefaultsAndReadingWritesNothing) {
    const Preferences prefs(path);
    EXPECT_EQ(prefs.storedSaveFolderPath(), std::nullopt);
    EXPECT_TRUE(prefs.highlightText());
    EXPECT_TRUE(prefs.showInMenuBar());
    EXPECT_FALSE(QFile::exists(path));
    // A missing file is a normal state, unlike a malformed one, so nothing is logged.
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(PreferencesTest, ChangesAreStoredAndReadBack) {
    Preferences prefs(path);
    ASSERT_TRUE(prefs.setSaveFolderPath(QStringLiteral("/home/u/Pictures/Shots")));
    ASSERT_TRUE(prefs.setHighlightText(false));
    ASSERT_TRUE(prefs.setShowInMenuBar(false));
    // prefs is still alive here, so its changes must be visible to a second object without waiting
    // for its destructor.
    const Preferences again(path);
    EXPECT_EQ(again.storedSaveFolderPath(), QStringLiteral("/home/u/Pictures/Shots"));
    EXPECT_FALSE(again.highlightText());
    EXPECT_FALSE(again.showInMenuBar());
    // Only what was set is in the file; the untouched keys keep their defaults by absence.
    QSettings raw(path, QSettings::IniFormat);
    EXPECT_EQ(raw.allKeys().size(), 3);
}

TEST_F(PreferencesTest, MalformedFileIsNamedOnceAndNeverRewritten) {
    const QByteArray file = "[General]\nhighlightText=false\nmy note to self\n";
    writeFile(file);
    Preferences prefs(path);
    EXPECT_TRUE(prefs.highlightText());
    EXPECT_TRUE(prefs.showInMenuBar());
    QString error;
    // The refused change reports through error and adds no log line: the count below is still 1
    // after two reads and this call.
    EXPECT_FALSE(prefs.setShowInMenuBar(false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("malformed"))) << error.toStdString();
    EXPECT_EQ(readFile(), file);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("Settings file ") + path +
                            QStringLiteral(" is malformed: using the default preferences; the "
                                           "file is left as it is"));

    // Mended by the user: read again, and named again if it breaks again.
    writeFile("[General]\nhighlightText=false\n");
    // The same object notices the mended file without being reopened. This good read logs nothing,
    // and the next break raises the count from 1 to 2.
    EXPECT_FALSE(prefs.highlightText());
    writeFile(file);
    EXPECT_TRUE(prefs.highlightText());
    EXPECT_EQ(lines.size(), 2);
}

TEST_F(PreferencesTest, UnreadableFileGivesDefaultsAndRefusesChanges) {
    // Tests may run as root, for whom no mode makes a file unreadable; a folder in its place is.
    ASSERT_TRUE(QDir().mkpath(path));
    Preferences prefs(path);
    EXPECT_EQ(prefs.storedSaveFolderPath(), std::nullopt);
    EXPECT_TRUE(prefs.highlightText());
    // No error pointer is passed this time: the refusal must work without one.
    EXPECT_FALSE(prefs.setHighlightText(false));
    EXPECT_TRUE(QFileInfo(path).isDir());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(
        " cannot be read: using the default preferences; the file is left as it is")));
}

} // namespace
} // namespace karvo
