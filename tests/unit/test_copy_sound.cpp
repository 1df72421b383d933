#include "core/CrossCursor.h"
#include "core/Log.h"
#include "platform/canberra/SoundManager.h"

#include <QFile>
#include <QSvgRenderer>
#include <QTemporaryFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace karvo;

namespace {

class LineRecorder {
public:
    LineRecorder() {
        setLineSink([this](const QString& line) { lines.append(line); });
    }
    ~LineRecorder() { setLineSink({}); }
    QStringList lines;
};

TEST(ResourcesTest, BundledArtworkAndSoundAreInTheProgram) {
    for (const char* icon : {"checkmark.circle.fill", "xmark.circle.fill", "doc.text"}) {
        SCOPED_TRACE(icon);
        QSvgRenderer svg(QStringLiteral(":/karvo/icons/") + QString::fromLatin1(icon) +
                         QStringLiteral(".svg"));
        EXPECT_TRUE(svg.isValid());
    }
    const QCursor cross = crossCursor();
    EXPECT_EQ(cross.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cross.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(cross.hotSpot(), QPoint(16, 16));

    QFile sound(QStringLiteral(":/karvo/sounds/copy.wav"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray wav = sound.readAll();
    ASSERT_GT(wav.size(), 44);
    EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
    const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
    const double seconds = static_cast<double>(wav.size() - 44) / byteRate;
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 0.5); // a short confirmation, not a tune
}

TEST(SoundManagerTest, MissingSoundIsReportedOnceAndNeverRetried) {
    LineRecorder recorder;
    SoundManager manager(QStringLiteral(":/karvo/sounds/none.wav"));
    EXPECT_TRUE(recorder.lines.isEmpty()); // set up on first use, not when made
    manager.playCopySound();
    manager.playCopySound();
    EXPECT_EQ(recorder.lines, QStringList{QStringLiteral("Failed to load copy sound asset")});
    EXPECT_FALSE(manager.hasAudioPlayer());
}

TEST(SoundManagerTest, UnplayableSoundIsReportedOnceAndNeverRetried) {
    QTemporaryFile garbage;
    ASSERT_TRUE(garbage.open());
    garbage.write(QByteArray(200, 'x'));
    garbage.flush();
    LineRecorder recorder;
    SoundManager manager(garbage.fileName());
    manager.playCopySound();
    manager.playCopySound();
    ASSERT_EQ(recorder.lines.size(), 1);
    EXPECT_TRUE(
        recorder.lines[0].startsWith(QStringLiteral("Failed to initialize audio player: ")));
    EXPECT_FALSE(manager.hasAudioPlayer());
}

TEST(SoundManagerTest, BundledSoundLoads) {
    LineRecorder recorder;
    SoundManager manager;
    manager.playCopySound();
    manager.playCopySound(); // restarts; never a second set-up
    // Whether this machine has a sound server is its own matter; the sound itself loads.
    EXPECT_FALSE(recorder.lines.contains(QStringLiteral("Failed to load copy sound asset")));
    EXPECT_LE(recorder.lines.size(), 1);
    if (!recorder.lines.isEmpty()) {
        EXPECT_FALSE(recorder.lines[0].contains(QStringLiteral("neither WAV nor Ogg")));
    }
}

} // namespace
