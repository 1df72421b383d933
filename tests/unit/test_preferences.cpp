// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Log.h"
#include "core/Settings.h"
#include "preferences/Preferences.h"
#include "support/Fifo.h"

#include <QDateTime>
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
        std::optional<QString> folder;
        bool highlight;
        bool menuBar;
    };
    const QString screenshots = defaultSaveFolder();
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
        EXPECT_EQ(prefs.saveFolderPath(), row.folder.value_or(screenshots));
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

// Whatever stands at the path other than a regular file: the defaults, without opening it (a
// FIFO would hold the reader in open() until a writer came), and it stays as it was.
TEST_F(PreferencesTest, NoRegularFileGivesDefaultsAndRefusesChanges) {
    struct Row {
        const char* name;
        std::function<bool(const QString&)> make;
        std::function<bool(const QString&)> stillThere;
    };
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const std::vector<Row> rows = {
        // Tests may run as root, for whom no mode makes a file unreadable; a folder is not.
        {"folder", [](const QString& p) { return QDir().mkpath(p); },
         [](const QString& p) { return QFileInfo(p).isDir(); }},
        {"FIFO", test::makeFifo, test::isFifo},
        {"link to a FIFO",
         [&elsewhere](const QString& p) {
             return test::makeFifo(elsewhere) && QFile::link(elsewhere, p);
         },
         [&elsewhere](const QString& p) {
             return QFileInfo(p).isSymLink() && test::isFifo(elsewhere);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        lines.clear();
        // A file of its own: each is named once.
        const QString file = dir.filePath(QLatin1String(row.name) + QStringLiteral(".conf"));
        ASSERT_TRUE(row.make(file));
        Preferences prefs(file);
        std::optional<QString> folder{QStringLiteral("unread")};
        bool highlight = false;
        bool stored = true;
        QString error;
        EXPECT_TRUE(test::endsWithoutWaitingOnFifo(file, [&] {
            folder = prefs.storedSaveFolderPath();
            highlight = prefs.highlightText();
            stored = prefs.setHighlightText(false, &error);
        }));
        EXPECT_EQ(folder, std::nullopt);
        EXPECT_TRUE(highlight);
        EXPECT_FALSE(stored);
        EXPECT_TRUE(error.endsWith(QStringLiteral("it is not a regular file")))
            << error.toStdString();
        EXPECT_TRUE(row.stillThere(file));
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Settings file ") + file +
                                QStringLiteral(" is not a regular file: using the defaults; the "
                                               "file is left as it is and nothing is written to "
                                               "it"));
    }
}

// Readers get what QSettings would read from the file, and nothing from a FIFO, without
// waiting for a writer.
TEST_F(PreferencesTest, SettingsAreReadAsQSettingsReadsThemAndNeverFromAFifo) {
    {
        QSettings writer(path, QSettings::IniFormat);
        writer.setValue(QStringLiteral("GlobalShortcuts_captureText"),
                        QStringLiteral(R"({"carbonKeyCode":18,"carbonModifiers":768})"));
        writer.setValue(QStringLiteral("automaticallyChecksForUpdates"), false);
        writer.setValue(QStringLiteral("lastCheck"),
                        QDateTime(QDate(2026, 12, 31), QTime(23, 59), Qt::UTC));
        writer.setValue(QStringLiteral("saveFolderPath"), QStringLiteral("/a b/Shots\nnew"));
        writer.setValue(QStringLiteral("group/size"), QSize(3, 4));
    }
    const QSettings reference(path, QSettings::IniFormat);
    const QVariantMap read = readSettingsFile(path);
    EXPECT_EQ(read.keys(), reference.allKeys());
    for (const QString& key : reference.allKeys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(read.value(key), reference.value(key));
    }

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(test::makeFifo(path));
    QVariantMap fromFifo{{QStringLiteral("unread"), true}};
    EXPECT_TRUE(test::endsWithoutWaitingOnFifo(path, [&] { fromFifo = readSettingsFile(path); }));
    EXPECT_TRUE(fromFifo.isEmpty());
    EXPECT_EQ(lines.size(), 1);
    EXPECT_TRUE(test::isFifo(path));

    // Where no private copy can be made to parse, the defaults, and a line that says why.
    const QByteArray tmp = qgetenv("TMPDIR");
    // A file where the folder should be: no copy there, even for root.
    const QString notAFolder = dir.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));
    qputenv("TMPDIR", notAFolder.toUtf8());
    EXPECT_TRUE(parseSettings("[General]\nhighlightText=false\n").isEmpty());
    qputenv("TMPDIR", tmp);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Cannot read the settings: no copy of them can "
                                                   "be made in ")))
        << lines[1].toStdString();
    EXPECT_EQ(
        parseSettings("[General]\nhighlightText=false\n").value(QStringLiteral("highlightText")),
        QStringLiteral("false"));
}

// The files QSettings would open, named without making a QSettings, which reads its file
// as it is made.
TEST(SettingsPathsTest, AreTheFilesQSettingsOpens) {
    EXPECT_EQ(appSettingsPath(),
              QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(KARVO_APP_ID))
                  .fileName());
    EXPECT_EQ(updaterSettingsPath(),
              QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral(KARVO_APP_ID),
                        QStringLiteral("updater"))
                  .fileName());
}

// Every QSettings of Karvo's (the shortcuts, the tray setting, the updater's state) comes
// through here: with a FIFO at the file it reads nothing and keeps no write, and the FIFO is
// named once, again only after a regular file stood there in between.
TEST_F(PreferencesTest, SettingsOnAFifoHoldNothingAndTakeNoWrite) {
    const QString key = QStringLiteral("GlobalShortcuts_captureText");
    struct Row {
        const char* name;
        QString file;
        std::function<QSettings()> open;
    };
    const std::vector<Row> rows = {
        {"a named file", path, [this] { return settingsFile(path); }},
        {"the application's file", appSettingsPath(), [] { return appSettings(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        lines.clear();
        QDir().mkpath(QFileInfo(row.file).absolutePath());
        QFile::remove(row.file);
        ASSERT_TRUE(test::makeFifo(row.file));
        for (int i = 0; i < 2; ++i) {
            QVariant read;
            QSettings::Status status = QSettings::NoError;
            EXPECT_TRUE(test::endsWithoutWaitingOnFifo(row.file, [&] {
                read = row.open().value(key);
                QSettings settings = row.open();
                settings.setValue(key, QStringLiteral("{}"));
                settings.sync();
                status = settings.status();
            }));
            EXPECT_FALSE(read.isValid());
            EXPECT_EQ(status, QSettings::AccessError);
            EXPECT_TRUE(test::isFifo(row.file));
        }
        EXPECT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();

        // A regular file again: read and written as usual; a FIFO after it is named anew.
        ASSERT_TRUE(QFile::remove(row.file));
        row.open().setValue(key, QStringLiteral("{}"));
        EXPECT_EQ(row.open().value(key), QStringLiteral("{}"));
        ASSERT_TRUE(QFile::remove(row.file));
        ASSERT_TRUE(test::makeFifo(row.file));
        EXPECT_TRUE(test::endsWithoutWaitingOnFifo(row.file, [&] { row.open().value(key); }));
        EXPECT_EQ(lines.size(), 2);
        QFile::remove(row.file);
    }
}

} // namespace
} // namespace karvo
