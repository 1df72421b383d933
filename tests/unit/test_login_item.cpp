// SPDX-License-Identifier: GPL-3.0-or-later
// Launch at login as an XDG autostart entry: where a link at the entry's place leads, which
// entries the desktop runs, and how the entry names the program it starts.
#include "core/Log.h"
#include "settings/LoginItem.h"
#include "support/Fifo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace karvo {
namespace {

// Checks the autostart entry on disk: a temporary folder tree stands for the user's config, and a
// row of a table puts files or links into it. An XdgAutostart built on that tree is then asked
// whether launch at login is on and told to switch it, and the tests compare the files left
// behind, the error text and the logged lines. The PATH test also picks the program and the search
// folders, and reads the Exec line back with execArguments(). The last test works without files
// and pins execArgument() and execArguments() as inverses, which that reading back relies on.
struct LoginItemTest : ::testing::Test {
    QTemporaryDir root;
    QStringList lines;

    void SetUp() override {
        setLineSink([this](const QString& line) { lines << line; });
    }
    // The sink set in SetUp holds `this`, so it has to be replaced before the fixture goes, or a
    // later log line would append to a destroyed list.
    void TearDown() override { setLineSink({}); }

    QString at(const QString& relative) const { return root.filePath(relative); }
    // Makes missing parents too, and an existing folder counts as success.
    bool folder(const QString& relative) const { return QDir().mkpath(at(relative)); }
    // A link at `relative` holding `target` as written, relative or not.
    bool link(const QString& relative, const QString& target) const {
        // symlink() does not look at its target, so loops and links into missing folders can be
        // built here. It fails when the name is already taken, even by a dangling link.
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(at(relative)).constData()) == 0;
    }
    bool write(const QString& relative, const QByteArray& bytes) const {
        QFile f(at(relative));
        // Truncating lets a row replace the longer text of the row before it. A short write gives
        // false.
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    // A missing file reads as empty bytes, just like an empty one; comparing with entryText()
    // still tells them from a written entry, since that text holds at least an Exec line.
    QByteArray read(const QString& relative) const {
        QFile f(at(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    XdgAutostart autostart() const { return XdgAutostart(at(QStringLiteral("config"))); }
};

// Relative to the root, so it goes through at() before it reaches a Qt file class. At namespace
// scope the captureless lambdas of the tables can use it.
const QString entry = QStringLiteral("config/autostart/" KARVO_APP_ID ".desktop");

// Switching on writes the file a link at the entry's place names, as the desktop will read
// it; the link stays. Off keeps the link too and switches the entry off in that file.
TEST_F(LoginItemTest, ALinkAtTheEntryIsWrittenThrough) {
    struct Row {
        const char* name;
        std::function<bool(LoginItemTest&)> make;
        QString written;   // where the entry lands
        QString untouched; // a place a wrong resolution would write
    };
    const std::vector<Row> rows = {
        {"relative, beside it",
         [](LoginItemTest& t) { return t.link(entry, QStringLiteral("mine.desktop")); },
         QStringLiteral("config/autostart/mine.desktop"), QStringLiteral("config/mine.desktop")},
        {"relative, a folder up",
         [](LoginItemTest& t) { return t.link(entry, QStringLiteral("../mine.desktop")); },
         QStringLiteral("config/mine.desktop"), QStringLiteral("config/autostart/mine.desktop")},
        // `..` climbs from the folder the link really is in: dotfiles/, not config/.
        {"relative, in a linked autostart folder",
         [](LoginItemTest& t) {
             // The loop has just made config/autostart a real folder, which would make symlink()
             // fail. QFile::remove takes a file or a link but not a folder; the recursive removal
             // on the next line takes the folder.
             QFile::remove(t.at(QStringLiteral("config/autostart")));
             QDir(t.at(QStringLiteral("config/autostart"))).removeRecursively();
             // The target folder comes first, because the entry is then created through the linked
             // one. Traced: config/autostart leads to dotfiles/autostart, and `../mine.desktop`
             // from there is dotfiles/mine.desktop. Shortening the path as text would give
             // config/mine.desktop instead.
             return t.folder(QStringLiteral("dotfiles/autostart")) &&
                    t.link(QStringLiteral("config/autostart"),
                           QStringLiteral("../dotfiles/autostart")) &&
                    t.link(entry, QStringLiteral("../mine.desktop"));
         },
         QStringLiteral("dotfiles/mine.desktop"), QStringLiteral("config/mine.desktop")},
        {"absolute, to an existing file",
         [](LoginItemTest& t) {
             // The file already runs another program, so the entry starts as off although it
             // exists, and switching on has to replace its content.
             return t.folder(QStringLiteral("elsewhere")) &&
                    t.write(QStringLiteral("elsewhere/k.desktop"), "[Desktop Entry]\nExec=x\n") &&
                    t.link(entry, t.at(QStringLiteral("elsewhere/k.desktop")));
         },
         QStringLiteral("elsewhere/k.desktop"), QStringLiteral("config/autostart/k.desktop")},
        {"two links in a row",
         [](LoginItemTest& t) {
             // The second link is relative to its own folder: from config/autostart,
             // `../../dotfiles/k.desktop` is dotfiles/k.desktop under the root. That file does not
             // exist yet, so the chain ends at a name still to be created.
             return t.folder(QStringLiteral("dotfiles")) &&
                    t.link(QStringLiteral("config/autostart/step.desktop"),
                           QStringLiteral("../../dotfiles/k.desktop")) &&
                    t.link(entry, QStringLiteral("step.desktop"));
         },
         QStringLiteral("dotfiles/k.desktop"), QStringLiteral("config/autostart/k.desktop")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Takes the root folder itself away as well; the mkpath behind folder() makes it again.
        // Without the clean tree, a link of the row before would still hold the entry's name.
        QDir(root.path()).removeRecursively();
        ASSERT_TRUE(folder(QStringLiteral("config/autostart")));
        ASSERT_TRUE(row.make(*this));
        XdgAutostart item = autostart();
        EXPECT_FALSE(item.isEnabled());

        QString error;
        ASSERT_TRUE(item.setEnabled(true, &error)) << error.toStdString();
        // Reads the final place directly rather than through the link, so a file written somewhere
        // else along the chain does not pass.
        EXPECT_EQ(read(row.written), item.entryText());
        EXPECT_FALSE(QFileInfo::exists(at(row.untouched)));
        EXPECT_TRUE(QFileInfo(at(entry)).isSymLink());
        EXPECT_TRUE(item.isEnabled());

        ASSERT_TRUE(item.setEnabled(false, &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(at(entry)).isSymLink());
        EXPECT_EQ(read(row.written), item.entryText(false));
        EXPECT_FALSE(item.isEnabled());
        // The list is not cleared between rows, so a line logged in one row also fails the rows
        // after it.
        EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    }
}

// Links that lead nowhere a file can be written: refused with the reason, nothing written,
// and the FIFO neither opened nor replaced.
TEST_F(LoginItemTest, ALinkThatCannotBeWrittenThroughIsRefused) {
    struct Row {
        const char* name;
        std::function<bool(LoginItemTest&)> make;
        // A part of the error text that tells this refusal from the others.
        QString reason;
    };
    const std::vector<Row> rows = {
        {"a loop",
         [](LoginItemTest& t) {
             // The entry leads to other.desktop and that one back to the entry's own file name, so
             // following them never reaches a file.
             return t.link(entry, QStringLiteral("other.desktop")) &&
                    t.link(QStringLiteral("config/autostart/other.desktop"),
                           QStringLiteral(KARVO_APP_ID ".desktop"));
         },
         QStringLiteral("too many links")},
        {"into a missing folder",
         [](LoginItemTest& t) { return t.link(entry, QStringLiteral("../gone/k.desktop")); },
         QStringLiteral("cannot be reached")},
        {"to a FIFO",
         [](LoginItemTest& t) {
             return test::makeFifo(t.at(QStringLiteral("fifo"))) &&
                    t.link(entry, t.at(QStringLiteral("fifo")));
         },
         QStringLiteral("is not a regular file")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(root.path()).removeRecursively();
        ASSERT_TRUE(folder(QStringLiteral("config/autostart")));
        ASSERT_TRUE(row.make(*this));
        XdgAutostart item = autostart();
        // Both start as true, so the checks for false below pass only if the calls ran and gave
        // that answer.
        bool enabled = true;
        bool switched = true;
        QString error;
        // Opening a FIFO can block until its other end is opened, so both calls run under this
        // helper. The path is passed in the other rows too, where nothing exists at it.
        EXPECT_TRUE(test::endsWithoutWaitingOnFifo(at(QStringLiteral("fifo")), [&] {
            enabled = item.isEnabled();
            switched = item.setEnabled(true, &error);
        }));
        EXPECT_FALSE(enabled);
        EXPECT_FALSE(switched);
        EXPECT_TRUE(error.contains(row.reason)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(at(entry)).isSymLink());
        // NoSymLinks leaves out the links the row made itself, and Hidden brings in dot files, so
        // a leftover temporary file would be found as well as a finished entry.
        EXPECT_TRUE(QDir(at(QStringLiteral("config/autostart")))
                        .entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden)
                        .isEmpty());
        // Refusing must not create the folder the link asks for.
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("config/gone"))));
        if (QFileInfo::exists(at(QStringLiteral("fifo")))) {
            EXPECT_TRUE(test::isFifo(at(QStringLiteral("fifo"))));
        }
    }
}

// What the desktop does with the entry: it runs it when it is ours and neither hidden nor
// switched off (GNOME's startup settings write X-GNOME-Autostart-enabled=false). Switching on
// makes any of them ours and on again.
TEST_F(LoginItemTest, TheSwitchReadsWhatTheDesktopWillDo) {
    const XdgAutostart item = autostart();
    // The rows append keys to this text, which works because it ends with a line break while still
    // in the [Desktop Entry] group.
    const QByteArray ours = item.entryText();
    struct Row {
        const char* name;
        QByteArray text;
        bool enabled;
    };
    // The rows fix the reading rules: `1` counts as true and `0` as false, spaces around `=` are
    // ignored, and of a repeated key the last value holds, so false followed by true is on. Keys
    // of other groups do not count. An entry is ours by the file name of its program, so
    // /home/u/.local/bin/karvo is and karvo-old is not.
    const std::vector<Row> rows = {
        {"ours", ours, true},
        {"ours by path", "[Desktop Entry]\nExec=/home/u/.local/bin/karvo --autostart\n", true},
        {"ours by a quoted path with a space",
         "[Desktop Entry]\nExec=\"/home/u/my apps/karvo\" --autostart\n", true},
        {"hidden", ours + "Hidden=true\n", false},
        {"hidden as 1", ours + "Hidden=1\n", false},
        {"not hidden", ours + "Hidden=false\n", true},
        {"switched off by the desktop", ours + "X-GNOME-Autostart-enabled=false\n", false},
        {"switched off, spaced", ours + "X-GNOME-Autostart-enabled = false\n", false},
        {"switched off as 0", ours + "X-GNOME-Autostart-enabled=0\n", false},
        {"switched off, then on",
         ours + "X-GNOME-Autostart-enabled=false\n"
                "X-GNOME-Autostart-enabled=true\n",
         true},
        {"the keys in another group",
         ours + "[Desktop Action new]\nHidden=true\n"
                "X-GNOME-Autostart-enabled=false\n",
         true},
        {"someone else's", "[Desktop Entry]\nExec=other --autostart\n", false},
        {"a name that only begins with karvo", "[Desktop Entry]\nExec=karvo-old\n", false},
        {"a quote left open", "[Desktop Entry]\nExec=\"/opt/karvo --autostart\n", false},
        {"exec in another group", "[Other]\nExec=karvo\n", false},
    };
    // Not even the autostart folder exists at this point, and that reads as off.
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(folder(QStringLiteral("config/autostart")));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(write(entry, row.text));
        XdgAutostart switched = autostart();
        EXPECT_EQ(switched.isEnabled(), row.enabled);
        QString error;
        ASSERT_TRUE(switched.setEnabled(true, &error)) << error.toStdString();
        // Holds for the rows that were already on, too: the entry with another path is rewritten
        // to the exact text of this program, and appended keys are gone.
        EXPECT_EQ(read(entry), ours);
        EXPECT_TRUE(switched.isEnabled());
    }
}

// The entry names this program by name only where PATH finds this very file by that name;
// anywhere else (a build tree, a prefix off PATH) by its absolute path.
TEST_F(LoginItemTest, TheEntryRunsThisProgram) {
    struct Row {
        const char* name;
        QString program;
        QStringList path;
        // True when the entry should say just `karvo`, false when it should carry the absolute
        // path.
        bool byName;
    };
    const QString program = at(QStringLiteral("prefix/bin/karvo"));
    // Space, `%` and `$` each need their own treatment in the Exec line: quotes around the whole,
    // `%%` for the percent sign, and an escaped dollar.
    const QString spaced = at(QStringLiteral("my apps/100% $new/karvo"));
    // The first executable karvo along the folders decides. With `other` before prefix/bin the
    // name would start a different file, so the path is used; the one in `plain` lacks the execute
    // bit and is passed over. What counts is the same file, not the same path, hence the rows with
    // a link and a hard link.
    const std::vector<Row> rows = {
        {"on PATH", program, {at(QStringLiteral("prefix/bin"))}, true},
        {"a link to it on PATH", program, {at(QStringLiteral("links"))}, true},
        {"a hard link to it on PATH", program, {at(QStringLiteral("hard"))}, true},
        {"a not executable karvo before it",
         program,
         {at(QStringLiteral("plain")), at(QStringLiteral("prefix/bin"))},
         true},
        {"another karvo before it",
         program,
         {at(QStringLiteral("other")), at(QStringLiteral("prefix/bin"))},
         false},
        {"another karvo only", program, {at(QStringLiteral("other"))}, false},
        {"no karvo on PATH", program, {at(QStringLiteral("plain/none"))}, false},
        {"empty PATH", program, {}, false},
        // Taken from wherever the login starts it, not from here.
        {"a relative folder", program, {QStringLiteral("prefix/bin")}, false},
        {"a path with reserved characters", spaced, {at(QStringLiteral("links"))}, false},
    };
    // write() alone leaves a file without the execute bit, which is what plain/karvo needs; this
    // adds the owner's.
    auto executable = [this](const QString& relative) {
        return write(relative, "#!/bin/sh\n") &&
               QFile::setPermissions(at(relative),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // plain/none stays empty, and making it also makes `plain`, where the karvo that cannot be run
    // goes.
    for (const char* f :
         {"prefix/bin", "links", "hard", "plain/none", "other", "my apps/100% $new"})
        ASSERT_TRUE(folder(QLatin1String(f)));
    ASSERT_TRUE(executable(QStringLiteral("prefix/bin/karvo")));
    ASSERT_TRUE(executable(QStringLiteral("other/karvo")));
    ASSERT_TRUE(executable(QStringLiteral("my apps/100% $new/karvo")));
    ASSERT_TRUE(write(QStringLiteral("plain/karvo"), "not a program\n"));
    ASSERT_TRUE(link(QStringLiteral("links/karvo"), QStringLiteral("../prefix/bin/karvo")));
    // A hard link has no target to resolve: its path differs from the program's although the file
    // is the same, so comparing resolved paths would miss it. The `::` is needed because the
    // fixture has a link() of its own.
    ASSERT_EQ(::link(QFile::encodeName(program).constData(),
                     QFile::encodeName(at(QStringLiteral("hard/karvo"))).constData()),
              0);
    const QString cwd = QDir::currentPath();
    // From the root, the relative folder prefix/bin really does lead to the program. Its row
    // therefore shows that the folder is turned down for being relative, not for being missing.
    QDir::setCurrent(root.path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XdgAutostart item({at(QStringLiteral("config")), row.program, row.path});
        const QString expected = row.byName ? QStringLiteral("karvo") : row.program;
        EXPECT_EQ(item.launchProgram(), expected);
        // The line the desktop reads gives back the program and the argument.
        QString exec;
        for (const QByteArray& line : item.entryText().split('\n'))
            if (line.startsWith("Exec="))
                exec = QString::fromUtf8(line.mid(5));
        // Compares decoded arguments, so the check holds whichever way the path had to be quoted.
        EXPECT_EQ(execArguments(exec), QStringList({expected, QStringLiteral("--autostart")}))
            << exec.toStdString();
        QString error;
        // Nothing here has made the config folder, so in the first row switching on has to create
        // it along with the autostart folder.
        ASSERT_TRUE(item.setEnabled(true, &error)) << error.toStdString();
        EXPECT_TRUE(item.isEnabled());
    }
    QDir::setCurrent(cwd);
}

// An argument of the Exec key, written as the desktop entry format asks (quotes around
// reserved characters, then string escapes) and read back the same.
TEST(ExecArgumentTest, QuotesAndEscapesAsTheDesktopReadsThem) {
    // Each pair is the plain argument and its written form. For `/a"b`, quoting gives `\"` and the
    // string escape doubles that backslash, so the file holds `\\"` inside the quotes. A percent
    // sign is doubled but does not call for quotes by itself. The empty argument becomes `""`, as
    // it would otherwise vanish from the line.
    const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("/usr/bin/karvo"), QStringLiteral("/usr/bin/karvo")},
        {QStringLiteral("karvo"), QStringLiteral("karvo")},
        {QStringLiteral("/home/u/my apps/karvo"), QStringLiteral(R"("/home/u/my apps/karvo")")},
        {QStringLiteral(R"(/a"b)"), QStringLiteral(R"("/a\\"b")")},
        {QStringLiteral("/a$b"), QStringLiteral(R"("/a\\$b")")},
        {QStringLiteral("/a`b"), QStringLiteral(R"("/a\\`b")")},
        // The quoting's backslash before the string's: four for one.
        {QStringLiteral(R"(/a\b)"), QStringLiteral(R"("/a\\\\b")")},
        {QStringLiteral("/a'b"), QStringLiteral(R"("/a'b")")},
        {QStringLiteral("~/k;(x)|y&z<>*?#"), QStringLiteral(R"("~/k;(x)|y&z<>*?#")")},
        {QStringLiteral("/100%/karvo"), QStringLiteral("/100%%/karvo")},
        {QStringLiteral("/a b%"), QStringLiteral(R"("/a b%%")")},
        {QStringLiteral("/a\nb\tc"), QStringLiteral(R"("/a\nb\tc")")},
        {QString(), QStringLiteral(R"("")")},
    };
    for (const auto& [argument, written] : rows) {
        SCOPED_TRACE(argument.toStdString());
        EXPECT_EQ(execArgument(argument), written);
        // The second argument shows that reading stops where the first one ends and goes on after
        // it.
        EXPECT_EQ(execArguments(written + QStringLiteral(" --autostart")),
                  QStringList({argument, QStringLiteral("--autostart")}));
    }
    // Values other programs write.
    EXPECT_EQ(execArguments(QStringLiteral("  karvo   --autostart ")),
              QStringList({QStringLiteral("karvo"), QStringLiteral("--autostart")}));
    // `\s` is the string escape for a space and is undone before the line is split, so outside
    // quotes it separates `/opt/k` from `x`. The field code `%U` comes through unchanged.
    EXPECT_EQ(execArguments(QStringLiteral(R"(/opt/k\sx %U)")),
              QStringList({QStringLiteral("/opt/k"), QStringLiteral("x"), QStringLiteral("%U")}));
    // An open quote gives no list at all rather than a guess, in line with the `a quote left open`
    // row above, which reads as off.
    EXPECT_EQ(execArguments(QStringLiteral(R"("/opt/karvo --autostart)")), std::nullopt);
}

} // namespace
} // namespace karvo
