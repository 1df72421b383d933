// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CrossCursor.h"
#include "core/Log.h"
#include "platform/canberra/SoundManager.h"

#include "support/CapturedLines.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace karvo;
using karvo::test::CapturedLines;

namespace {

// The files mapped into this process whose paths contain one of `parts`.
QStringList mappingsContaining(std::initializer_list<const char*> parts) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    QStringList found;
    // An unreadable map gives an empty list, the same answer as no match.
    if (!maps.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        for (const char* part : parts) {
            // The path is the last field of a maps line, so the text after the last blank is kept.
            if (line.contains(part))
                found << QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
        }
    }
    // A library is mapped in several pieces, each with its own line. Without this, comparing two
    // snapshots would compare pieces and not files.
    found.removeDuplicates();
    return found;
}

// The sound system's own libraries: the canberra drivers and what they pull in.
QStringList soundDriverMappings() {
    // The library libcanberra.so itself does not match these parts, only its driver folder does,
    // so it may stay mapped without counting as a loaded driver.
    return mappingsContaining({"/libcanberra-0.30/", "libasound.so", "libpulse"});
}

TEST(ResourcesTest, BundledArtworkAndSoundAreInTheProgram) {
    for (const char* icon : {"checkmark.circle.fill", "xmark.circle.fill", "doc.text"}) {
        SCOPED_TRACE(icon);
        QSvgRenderer svg(QStringLiteral(":/karvo/icons/") + QString::fromLatin1(icon) +
                         QStringLiteral(".svg"));
        EXPECT_TRUE(svg.isValid());
    }
    // Taken before the cursor is made, because plugins that something else loaded earlier must not
    // be blamed on it.
    const QStringList plugins = mappingsContaining({"/imageformats/"});
    const QCursor cross = crossCursor();
    EXPECT_EQ(mappingsContaining({"/imageformats/"}), plugins)
        << "the cursor's reader loaded image plugins, which stay mapped";
    EXPECT_EQ(cross.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cross.pixmap().size(), QSize(32, 32));
    // The middle of the 32 by 32 picture, so the cross points at its own centre.
    EXPECT_EQ(cross.hotSpot(), QPoint(16, 16));

    QFile sound(QStringLiteral(":/karvo/sounds/copy.wav"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray wav = sound.readAll();
    // Guards the reads below: the byte rate sits at offset 28 of the header, and the samples are
    // taken to start at 44.
    ASSERT_GT(wav.size(), 44);
    EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
    const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
    // Sample bytes divided by bytes per second. At 88200 bytes per second, for example, the limits
    // below allow between 4410 and 44100 bytes of samples.
    const double seconds = static_cast<double>(wav.size() - 44) / byteRate;
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 0.5); // a short confirmation, not a tune
}

TEST(SoundManagerTest, MissingSoundIsReportedOnceAndNeverRetried) {
    CapturedLines recorder;
    SoundManager manager(QStringLiteral(":/karvo/sounds/none.wav"));
    EXPECT_TRUE(recorder.lines().isEmpty()); // set up on first use, not when made
    manager.playCopySound();
    manager.releasePlayer(); // no player: the failure stands
    manager.playCopySound();
    // Two plays and a release leave exactly one line, so a failed load is remembered and releasing
    // does not clear it.
    EXPECT_EQ(recorder.lines(), QStringList{QStringLiteral("Failed to load copy sound asset")});
    EXPECT_FALSE(manager.hasAudioPlayer());
}

TEST(SoundManagerTest, UnplayableSoundIsReportedOnceAndNeverRetried) {
    QTemporaryFile garbage;
    ASSERT_TRUE(garbage.open());
    garbage.write(QByteArray(200, 'x'));
    // The manager opens the file by name, so the bytes must have left this object's buffer first.
    garbage.flush();
    CapturedLines recorder;
    SoundManager manager(garbage.fileName());
    manager.playCopySound();
    manager.playCopySound();
    // Stops the test on a wrong count, since the next check indexes the first line.
    ASSERT_EQ(recorder.lines().size(), 1);
    EXPECT_TRUE(
        recorder.lines()[0].startsWith(QStringLiteral("Failed to initialize audio player: ")));
    EXPECT_FALSE(manager.hasAudioPlayer());
}

// TMPDIR pointed at an empty folder of the test's own while it lives.
class TemporaryFolder {
public:
    // The members are set up before the body runs: dir_ is made in the temporary folder in force
    // until then, and saved_ reads the old value. Only then does TMPDIR change, so dir_ must not
    // be created after the qputenv.
    TemporaryFolder() : saved_(qgetenv("TMPDIR")) { qputenv("TMPDIR", dir_.path().toUtf8()); }
    // Runs before the members are destroyed, so TMPDIR no longer names the folder when dir_
    // removes it.
    ~TemporaryFolder() { qputenv("TMPDIR", saved_); }
    QStringList entries() const {
        // Hidden entries are included because a temporary file may well have a name that starts
        // with a dot.
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

QByteArray bundledSound() {
    QFile file(QStringLiteral(":/karvo/sounds/copy.wav"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    // Gives 0 when the file cannot be examined.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(SoundManagerTest, TheSoundIsWrittenToTheCacheOnceAndNeverToTheTemporaryFolder) {
    const QTemporaryDir cache;
    const TemporaryFolder tmp;
    // Only the parent exists at this point; the manager has to make this folder itself.
    const QString folder = cache.filePath(QStringLiteral("app.karvo.Karvo"));
    const QString cached = folder + QStringLiteral("/copy.wav");
    {
        SoundManager first(QStringLiteral(":/karvo/sounds/copy.wav"), folder);
        first.playCopySound();
        // While it plays and after: a killed run leaves nothing behind.
        EXPECT_EQ(tmp.entries(), QStringList());
    }
    EXPECT_EQ(tmp.entries(), QStringList());
    QFile file(cached);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bundledSound());
    file.close();

    // The next run uses the file as it is.
    const ino_t inode = inodeOf(cached);
    // The temporary manager lives until the end of this statement, so it stands for a whole run:
    // made, played once and destroyed.
    SoundManager(QStringLiteral(":/karvo/sounds/copy.wav"), folder).playCopySound();
    // A new file renamed over the old one would have another inode, so an equal number shows that
    // the cached file was not swapped.
    EXPECT_EQ(inodeOf(cached), inode);

    // A damaged or different file is replaced.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // These 12 bytes start like a WAV file, so neither the right name nor a plausible beginning is
    // enough for the cached file to be kept.
    file.write("RIFF....WAVE");
    file.close();
    SoundManager(QStringLiteral(":/karvo/sounds/copy.wav"), folder).playCopySound();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bundledSound());
    // Listing hidden files too shows that the replacement left no partial file beside the sound.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("copy.wav")});
    EXPECT_EQ(tmp.entries(), QStringList());
}

TEST(SoundManagerTest, TheCacheFolderIsTheUsersOwn) {
    const QTemporaryDir cache;
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    // In test mode Qt uses its own test folders and ignores XDG_CACHE_HOME, so the mode is off
    // just for this one question and goes back on before the check.
    QStandardPaths::setTestModeEnabled(false);
    const QString folder = SoundManager::defaultCacheFolder();
    QStandardPaths::setTestModeEnabled(true);
    qputenv("XDG_CACHE_HOME", saved);
    EXPECT_EQ(folder, cache.path() + QStringLiteral("/app.karvo.Karvo"));
}

TEST(SoundManagerTest, AnUnwritableCacheIsReportedOnceAndLeavesNothing) {
    QTemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.open());
    const TemporaryFolder tmp;
    CapturedLines recorder;
    // The folder would lie beneath a regular file, so it cannot be created even by root, whom a
    // read-only folder would not stop.
    SoundManager manager(QStringLiteral(":/karvo/sounds/copy.wav"),
                         notAFolder.fileName() + QStringLiteral("/app.karvo.Karvo"));
    manager.playCopySound();
    manager.playCopySound();
    ASSERT_EQ(recorder.lines().size(), 1);
    EXPECT_TRUE(
        recorder.lines()[0].startsWith(QStringLiteral("Failed to initialize audio player: ")));
    EXPECT_FALSE(manager.hasAudioPlayer());
    EXPECT_EQ(tmp.entries(), QStringList());
}

TEST(SoundManagerTest, BundledSoundLoads) {
    CapturedLines recorder;
    SoundManager manager;
    manager.playCopySound();
    manager.playCopySound(); // restarts; never a second set-up
    // Whether this machine has a sound server is its own matter; the sound itself loads.
    EXPECT_FALSE(recorder.lines().contains(QStringLiteral("Failed to load copy sound asset")));
    // One line is allowed, for a machine where no player can be set up. Two would mean that the
    // second play tried and reported again.
    EXPECT_LE(recorder.lines().size(), 1);
    if (!recorder.lines().isEmpty()) {
        EXPECT_FALSE(recorder.lines()[0].contains(QStringLiteral("neither WAV nor Ogg")));
    }
}

// What this process writes to standard error while it lives, read back at the end.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        // Text already buffered belongs to the real standard error, so it goes out before
        // descriptor 2 is redirected.
        std::fflush(stderr);
        // Keeps a second descriptor for the real standard error, which restore() needs to put it
        // back. Working on the descriptor also catches libraries that write to 2 without going
        // through stderr.
        saved_ = ::dup(2);
        if (file_.open())
            ::dup2(file_.handle(), 2);
    }
    ~StandardErrorCapture() { restore(); }
    // Ends the capture before reading, so anything printed after this call goes to the real
    // standard error again.
    QByteArray text() {
        restore();
        // Descriptor 2 shared this file's offset, so after the writes it stands at the end and
        // must be rewound.
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore() {
        // Makes a second call harmless: text() restores first and the destructor calls this again.
        if (saved_ < 0)
            return;
        // Pushes buffered text into the file while descriptor 2 still points there; later it would
        // land on the real standard error and escape the capture.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

// Without a sound card (or server), plays fail quietly: the sound library's drivers print
// nothing of their own, here or after a release and a new player.
TEST(SoundManagerTest, PlaysPrintNothingOnStandardErrorWhereThereIsNoSound) {
    // Declared before the manager, so the cache folder outlives it.
    const QTemporaryDir cache;
    CapturedLines recorder;
    SoundManager manager(QStringLiteral(":/karvo/sounds/copy.wav"),
                         cache.filePath(QStringLiteral("app.karvo.Karvo")));
    StandardErrorCapture err;
    manager.playCopySound();
    manager.playCopySound();
    manager.releasePlayer();
    manager.playCopySound();
    EXPECT_EQ(err.text(), QByteArray());
    manager.releasePlayer();
}

TEST(SoundManagerTest, ReleasingThePlayerUnloadsTheSoundSystemUntilTheNextPlay) {
    const QTemporaryDir cache;
    CapturedLines recorder;
    SoundManager manager(QStringLiteral(":/karvo/sounds/copy.wav"),
                         cache.filePath(QStringLiteral("app.karvo.Karvo")));
    // The drivers may already be mapped from an earlier test in this process, so the checks
    // compare with this snapshot and not with an empty list.
    const QStringList before = soundDriverMappings();
    manager.playCopySound();
    // Without a player there is nothing to unload, so the rest would prove nothing; the skip shows
    // the reason that was logged.
    if (!manager.hasAudioPlayer())
        GTEST_SKIP() << "no sound system here: " << qPrintable(recorder.lines().join(u' '));
    EXPECT_NE(soundDriverMappings(), before) << "the player loaded no driver";

    manager.releasePlayer();
    EXPECT_FALSE(manager.hasAudioPlayer());
    EXPECT_EQ(soundDriverMappings(), before) << "the driver stayed mapped";
    manager.releasePlayer(); // nothing to release

    manager.playCopySound();
    EXPECT_TRUE(manager.hasAudioPlayer()) << "no new player after a release";
    EXPECT_TRUE(recorder.lines().isEmpty());
}

} // namespace
