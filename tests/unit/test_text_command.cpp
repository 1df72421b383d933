// SPDX-License-Identifier: GPL-3.0-or-later
// `karvo text --from-file` as scripts run it: the real binary, in a process of its own.
#include "support/QtPrinters.h"
#include "support/TextFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace karvo::test;

namespace {

// Runs the built karvo binary as a child process and checks what a script would see: exit code,
// standard output and standard error. karvo() starts it without display settings, waits for it to
// end and hands back all three in a Finished. The tests first write their images into the
// fixture's temporary directory, because the command takes a path. Text found ends with 0, an
// image without text with 1, and an unreadable or absent file with 2.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Finished karvo(const QStringList& args) {
    QProcess p;
    // Nothing of a desktop: the command must need none.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    // The arguments go as a list with no shell between, so the space in "two lines.png" does not
    // split the path.
    p.start(QStringLiteral(KARVO_BINARY), args);
    // Minutes, not seconds: the sanitizer build recognizes slowly.
    EXPECT_TRUE(p.waitForFinished(240'000));
    // A timeout fails the test without leaving the function; a child still running is then killed
    // when p is destroyed.
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

class TextCommandTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString save(const QImage& image, const QString& name) {
        QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

TEST_F(TextCommandTest, PrintsTheLinesACaptureWouldCopy) {
    const auto f = drawText(QSize(320, 80), 2.0,
                            {{QStringLiteral("Printed by the command"), QPointF(10, 30)},
                             {QStringLiteral("in two lines"), QPointF(10, 62)}},
                            16);
    const QString path = save(f.image, QStringLiteral("two lines.png"));
    const Finished plain = karvo({QStringLiteral("text"), QStringLiteral("--from-file"), path,
                                  QStringLiteral("--scale"), QStringLiteral("2")});
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_EQ(plain.out, QByteArray("Printed by the command\nin two lines\n"));
    EXPECT_EQ(plain.err, QByteArray());

    const Finished json = karvo(
        {QStringLiteral("text"), QStringLiteral("--json"), QStringLiteral("--from-file"), path});
    EXPECT_EQ(json.exitCode, 0);
    const QJsonArray words = QJsonDocument::fromJson(json.out).array();
    // Four words from the first line and three from the second: the JSON lists words, where the
    // plain output gives lines.
    ASSERT_EQ(words.size(), 7);
    const QJsonObject first = words[0].toObject();
    EXPECT_EQ(first[QStringLiteral("text")].toString(), QStringLiteral("Printed"));
    // Normalized, origin lower left: the first line is in the upper half.
    EXPECT_GT(first[QStringLiteral("y")].toDouble(), 0.5);
    // The text starts 10 into a width of 320, about 0.03.
    EXPECT_LT(first[QStringLiteral("x")].toDouble(), 0.1);
    EXPECT_GT(first[QStringLiteral("width")].toDouble(), 0.1);
}

TEST_F(TextCommandTest, NoTextAndBadFilesAreTold) {
    QImage empty(200, 100, QImage::Format_RGB32);
    empty.fill(Qt::white);
    const Finished none = karvo({QStringLiteral("text"), QStringLiteral("--from-file"),
                                 save(empty, QStringLiteral("empty.png"))});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, QByteArray());
    EXPECT_EQ(none.err, QByteArray("No text detected\n"));

    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    // A file that does not decode and one that does not exist must end alike, with nothing on
    // standard output.
    for (const QString& path : {junk.fileName(), dir.filePath(QStringLiteral("missing.png"))}) {
        SCOPED_TRACE(path.toStdString());
        const Finished bad = karvo({QStringLiteral("text"), QStringLiteral("--from-file"), path});
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_EQ(bad.out, QByteArray());
        EXPECT_TRUE(bad.err.contains("cannot read the image")) << bad.err.toStdString();
    }
}

} // namespace
