// SPDX-License-Identifier: GPL-3.0-or-later
// The drag file: its name, its private folder and its atomic replacement.
#include "menubar/DragFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace karvo;

namespace {

// Exercises the drag file from its name to its bytes on disk. privateDragFolder supplies the
// folder, ensurePrivateFolder makes or repairs one, and writeDragFile puts the bytes there under
// the given name. The tests run against real folders, links and permission bits, and look at the
// disk afterwards as well as at the returned values. A failure is expected to give an empty or
// false result together with a reason in the error string.
mode_t modeOf(const QString& path) {
    struct stat st {};
    // Examines the path itself and does not follow a link, so a link's target cannot pass for the
    // real thing.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

TEST(DragFile, NamedFromTheDate) {
    // Single digits are padded to two, so 9:05:03 becomes 090503.
    EXPECT_EQ(dragFileName(QDateTime(QDate(2026, 12, 8), QTime(9, 5, 3))),
              QStringLiteral("Screenshot 2026-12-08-090503.png"));
}

TEST(DragFile, ThePrivateFolderIsMadeOursAndOnlyOurs) {
    QString error;
    const std::optional<QString> folder = privateDragFolder(&error);
    ASSERT_TRUE(folder) << error.toStdString();
    EXPECT_EQ(*folder,
              qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/app.karvo.Karvo"));
    EXPECT_EQ(modeOf(*folder), 0700u);
    // Opened up by someone: closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(*folder).constData(), 0755), 0);
    // An existing folder with wrong permissions is repaired and accepted, not refused: 0755 goes
    // back to 0700.
    ASSERT_TRUE(ensurePrivateFolder(*folder, &error));
    EXPECT_EQ(modeOf(*folder), 0700u);
}

TEST(DragFile, ALinkInPlaceOfTheFolderIsRefusedAndNothingIsWrittenThroughIt) {
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkdir(victim));
    const QString link = dir.filePath(QStringLiteral("drag"));
    ASSERT_TRUE(QFile::link(victim, link));
    QString error;
    EXPECT_FALSE(ensurePrivateFolder(link, &error));
    EXPECT_FALSE(error.isEmpty());
    // The writer is given the link directly, without a check by the caller, so it has to refuse
    // the folder by itself.
    EXPECT_FALSE(writeDragFile(link, QStringLiteral("Screenshot x.png"), "png", &error));
    EXPECT_TRUE(QDir(victim).isEmpty());
}

TEST(DragFile, WritesReplaceTheFileOfTheSameNameAndNeverFollowALinkThere) {
    QTemporaryDir dir;
    // Does not exist yet; the first write has to create it.
    const QString folder = dir.filePath(QStringLiteral("drag"));
    QString error;
    const QString name = QStringLiteral("Screenshot 2026-12-08-090503.png");
    const auto first = writeDragFile(folder, name, "first", &error);
    ASSERT_TRUE(first) << error.toStdString();
    // Readable and writable by the owner alone, whatever the folder allows.
    EXPECT_EQ(modeOf(*first), 0600u);
    // Two drags within one second: the second replaces the first.
    ASSERT_TRUE(writeDragFile(folder, name, "second", &error));
    QFile f(*first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));

    // A link planted under the name is replaced, not written through.
    const QString other = dir.filePath(QStringLiteral("precious"));
    {
        QFile p(other);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly));
        p.write("keep");
    }
    // QFile::link does not overwrite, so the real file must go before a link can take its name.
    QFile::remove(*first);
    ASSERT_TRUE(QFile::link(other, *first));
    ASSERT_TRUE(writeDragFile(folder, name, "third", &error));
    QFile p(other);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.readAll(), QByteArray("keep"));
    // The name now holds a regular file. Together with the untouched "keep", this shows the link
    // was replaced and not followed.
    EXPECT_FALSE(QFileInfo(*first).isSymLink());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name})
        << "no partial file left";
}

TEST(DragFile, AFailedWriteSaysWhy) {
    QTemporaryDir dir;
    QString error;
    // The parent "gone" does not exist either, and only the last folder of a path may be created,
    // so the write fails with the system's own reason.
    EXPECT_FALSE(writeDragFile(dir.filePath(QStringLiteral("gone/drag")), QStringLiteral("a.png"),
                               "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No such file"))) << error.toStdString();
}

} // namespace
