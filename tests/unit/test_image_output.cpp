// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ImageOutput.h"
#include "core/Settings.h"
#include "platform/QtClipboard.h"
#include "support/OutcomeFakes.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Every pixel says where it is, so a crop shows exactly which pixels it took.
QImage coordinateImage(int width, int height, double scale) {
    // Red and green hold the low eight bits of x and y, and blue holds the next four of each, x in
    // its low half. Pixel (599, 799), or (0x257, 0x31f), becomes red 0x57, green 0x1f, blue 0x32.
    // Coordinates from 4096 up would repeat.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) & 0xf) | (((y >> 8) & 0xf) << 4));
    }
    image.setDevicePixelRatio(scale);
    return image;
}

// Undoes coordinateImage: the halves of blue go back above the low eight bits of x and y, so
// (0x57, 0x1f, 0x32) gives (599, 799) again.
QPoint sourceOf(QRgb pixel) {
    const int b = qBlue(pixel);
    return QPoint(qRed(pixel) | ((b & 0xf) << 8), qGreen(pixel) | ((b >> 4) << 8));
}

// The pHYs chunk of a PNG: pixels per metre on both axes, or nothing.
std::optional<std::pair<quint32, quint32>> physicalPixels(const QByteArray& png) {
    // The chunks start after the eight-byte PNG signature. Each has a four-byte length, a
    // four-byte type, its data and a four-byte checksum, so even an empty one takes 12 bytes.
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        // The data starts 8 bytes into the chunk: two four-byte densities, then at offset 16 the
        // unit, where 1 means the metre. With any other unit the numbers would not be a
        // resolution.
        if (type == "pHYs" && length == 9 && png.at(at + 16) == 1)
            return std::make_pair(qFromBigEndian<quint32>(png.constData() + at + 8),
                                  qFromBigEndian<quint32>(png.constData() + at + 12));
        // The length counts the data alone, so a pHYs chunk with 9 bytes of data moves on by 21.
        at += 12 + length;
    }
    return std::nullopt;
}

// An inch is 0.0254 metres. Only the horizontal density is used, and a PNG without one gives 0,
// which no expected value matches.
double dpiOf(const QByteArray& png) {
    const auto phys = physicalPixels(png);
    return phys ? phys->first * 0.0254 : 0.0;
}

TEST(CropTest, PixelRectangleIsFlippedWidenedAndCutToTheBitmap) {
    struct Row {
        const char* name;
        QSize bitmap;
        QRectF pixels;  // lower-left origin
        QRect expected; // top-down rows
    };
    // The top row is the bitmap height less the rectangle's upper edge: 800 - (40 + 100) = 660.
    // With fractional edges, 20.5 to 219.5 widens to 20 to 220, and rows 659.25 to 759.75 widen to
    // 659 to 760, hence 200 by 101. A negative width or height is turned round before this, so the
    // mirrored row matches the first.
    const std::vector<Row> rows = {
        // 100 x 50 points at (10, 20) on a display 400 points high at scale 2.
        {"scale 2", {600, 800}, {20, 40, 200, 100}, {20, 660, 200, 100}},
        {"fractional edges widen outwards",
         {600, 800},
         {20.5, 40.25, 199, 100.5},
         {20, 659, 200, 101}},
        {"past the lower-left corner", {100, 80}, {-10, -10, 50, 50}, {0, 40, 40, 40}},
        {"past the upper-right corner", {100, 80}, {80, 60, 50, 50}, {80, 0, 20, 20}},
        {"mirrored rectangle", {600, 800}, {220, 140, -200, -100}, {20, 660, 200, 100}},
        // 101.6 points at scale 1.25 is 127.00000000000001 pixels: no extra column.
        {"floating-point noise",
         {2400, 1500},
         {101.6 * 1.25, 0, 80 * 1.25, 40 * 1.25},
         {127, 1450, 100, 50}},
        {"entirely off the display", {100, 80}, {150, 10, 20, 20}, {}},
        {"empty", {100, 80}, {10, 10, 0, 20}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cropPixelRect(row.bitmap, row.pixels), row.expected);
    }
}

TEST(CropTest, CropHoldsTheExactPixelsAtFullResolution) {
    const QImage display = coordinateImage(600, 800, 2.0); // 300 x 400 points
    // The rectangle is in pixels from the lower left, while the last argument is the same area in
    // points. 200 pixels for 100 points makes the result's scale 2.
    const QImage out = cropImage(display, QRectF(20, 40, 200, 100), QSizeF(100, 50));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.size(), QSize(200, 100));
    EXPECT_EQ(out.deviceIndependentSize(), QSizeF(100, 50));
    EXPECT_EQ(sourceOf(out.pixel(0, 0)), QPoint(20, 660));
    // Checking both corners catches a shift as well as a resampling: 20 + 199 = 219 and 660 + 99 =
    // 759.
    EXPECT_EQ(sourceOf(out.pixel(199, 99)), QPoint(219, 759));
}

TEST(CropTest, WidenedCropKeepsThePixelsPerPoint) {
    const QImage display = coordinateImage(600, 800, 2.0);
    const QImage out = cropImage(display, QRectF(20.5, 40.25, 199, 100.5), QSizeF(99.5, 50.25));
    EXPECT_EQ(out.size(), QSize(200, 101));
    // The crop has grown to 200 pixels for 99.5 points, which would give a scale of about 2.01.
    // The right one comes from the size before widening: 199 / 99.5 = 2.
    EXPECT_DOUBLE_EQ(out.devicePixelRatio(), 2.0);
    EXPECT_EQ(sourceOf(out.pixel(0, 0)), QPoint(20, 659));
}

// Each case gives a null image: no bitmap, a rectangle starting at 150 on a display 100 wide, and
// a size in points without a width.
TEST(CropTest, NothingWithoutABitmapOrAnyOverlap) {
    EXPECT_TRUE(cropImage(QImage(), QRectF(0, 0, 10, 10), QSizeF(10, 10)).isNull());
    const QImage display = coordinateImage(100, 80, 1.0);
    EXPECT_TRUE(cropImage(display, QRectF(150, 10, 20, 20), QSizeF(20, 20)).isNull());
    EXPECT_TRUE(cropImage(display, QRectF(10, 10, 20, 20), QSizeF(0, 20)).isNull());
}

TEST(CropTest, WholeDisplaySharesTheFrozenPixels) {
    const QImage display = coordinateImage(600, 800, 2.0);
    const QImage out = cropImage(display, QRectF(0, 0, 600, 800), QSizeF(300, 400));
    // constBits does not detach the image, so equal addresses mean that both share one buffer and
    // a capture of the whole display copies no pixels.
    EXPECT_EQ(out.constBits(), display.constBits());
}

TEST(ClipboardImageTest, ResolutionIs72DpiTimesTheRoundedScale) {
    struct Row {
        QSize pixels;
        double pixelRatio;
        double scale;
        double dpi;
    };
    // The third row shows the rounding: 2.96 becomes 3, and 3 * 72 = 216. The second shows that it
    // is not to whole numbers, as 1.5 stays 1.5 and gives 108.
    const std::vector<Row> rows = {
        {{400, 200}, 2.0, 2.0, 144}, // 200 x 100 points
        {{300, 200}, 1.5, 1.5, 108}, // 300 pixels for 200 points
        {{296, 100}, 2.96, 3.0, 216},
        {{200, 100}, 1.0, 1.0, 72},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        QImage image(row.pixels, QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        image.setDevicePixelRatio(row.pixelRatio);
        EXPECT_DOUBLE_EQ(clipboardScale(image), row.scale);

        FakeClipboard clipboard(std::make_shared<QStringList>());
        ASSERT_TRUE(copyImageToPasteboard(image, clipboard));
        // PNG stores whole pixels per metre, so the value cannot be exact: 144 dpi is 5669.29,
        // stored as 5669, which reads back as 143.993.
        EXPECT_NEAR(dpiOf(clipboard.png), row.dpi, 0.05);
        const QImage decoded = QImage::fromData(clipboard.png, "PNG");
        // The scale goes into the resolution alone; the number of pixels must not change.
        EXPECT_EQ(decoded.size(), row.pixels);
    }
}

TEST(ClipboardImageTest, TheClipboardOffersOnlyPngAndKeepsTheBytes) {
    const QImage image = coordinateImage(64, 32, 2.0);
    QtClipboard clipboard;
    ASSERT_TRUE(copyImageToPasteboard(image, clipboard));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The list has to match exactly. Giving Qt a QImage instead of encoded bytes would offer
    // application/x-qt-image here.
    EXPECT_EQ(mime->formats(), QStringList{QStringLiteral("image/png")});
    // Pasting twice reads the same bytes: nothing is encoded on the way out.
    const QByteArray first = mime->data(QStringLiteral("image/png"));
    // Compares addresses, not contents. While first holds its buffer no new one can get the same
    // address, so a match proves that the bytes were not made again.
    EXPECT_EQ(mime->data(QStringLiteral("image/png")).constData(), first.constData());
    // QImage compares formats too, and the PNG reader picks its own, so both sides are converted
    // to the same one.
    const QImage decoded = QImage::fromData(first, "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(decoded, image.copy().convertToFormat(QImage::Format_RGB32));
}

TEST(ClipboardImageTest, AnImageThatCannotBeEncodedLeavesTheClipboardEmpty) {
    auto log = std::make_shared<QStringList>();
    FakeClipboard clipboard(log);
    // Something has to be there beforehand, or an empty clipboard would prove nothing. After a
    // failed copy the old text is gone, so a paste cannot bring it up as if it were the new
    // capture.
    clipboard.setText(QStringLiteral("before"));
    EXPECT_FALSE(copyImageToPasteboard(QImage(), clipboard));
    EXPECT_TRUE(clipboard.isEmpty);
}

TEST(FilePngTest, SavedPngHasThePixelsAndTheirSize) {
    const QImage image = coordinateImage(120, 70, 2.0);
    const QByteArray png = pngData(image);
    const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(decoded.size(), QSize(120, 70));
    // The last pixel still names its own place, so the image was saved at its full 120 by 70
    // pixels and not at the 60 by 35 points it covers.
    EXPECT_EQ(sourceOf(decoded.pixel(119, 69)), QPoint(119, 69));
    EXPECT_TRUE(pngData(QImage()).isEmpty());
}

TEST(ClipboardTextTest, WordsAreGroupedByThePreviousWordsCentre) {
    struct Row {
        const char* name;
        TextRegions words;
        QString text;
    };
    // These words all have x 0, so the height of the centre is what splits them.
    const auto w = [](const char* t, double midY) { return word(QString::fromLatin1(t), 0, midY); };
    // The run climbs from 0.20 to 0.49, far more than the 0.02 allowed between neighbours. It
    // stays one line because each word is compared with the one before it and not with the first.
    TextRegions slanted;
    QStringList slantedWords;
    for (int i = 0; i < 30; ++i) {
        slanted.append(w("w", 0.2 + 0.01 * i));
        slantedWords.append(QStringLiteral("w"));
    }
    const std::vector<Row> rows = {
        {"steps of 0.01 then 0.08",
         {w("one", 0.50), w("two", 0.51), w("three", 0.52), w("four", 0.60)},
         QStringLiteral("one two three\nfour")},
        {"a step of exactly 0.02 stays on the line",
         {w("a", 0.50), w("b", 0.52)},
         QStringLiteral("a b")},
        {"a slanted run climbing 0.01 a word is one line", slanted, slantedWords.join(u' ')},
        {"alternating lines follow list order",
         {w("top", 0.8), w("low", 0.2), w("top2", 0.8)},
         QStringLiteral("top\nlow\ntop2")},
        {"list order within a line, not x",
         {word(QStringLiteral("right"), 0.7, 0.5), word(QStringLiteral("left"), 0.1, 0.5)},
         QStringLiteral("right left")},
        {"empty", {}, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clipboardText(row.words), row.text);
    }
}

TEST(ClipboardTextTest, TextReplacesTheClipboard) {
    auto log = std::make_shared<QStringList>();
    FakeClipboard clipboard(log);
    copyTextToPasteboard(QStringLiteral("a b\nc"), clipboard);
    EXPECT_EQ(clipboard.text, QStringLiteral("a b\nc"));
    // The order matters: clearing after setting the text would leave nothing to paste.
    EXPECT_EQ(*log,
              (QStringList{QStringLiteral("clipboard:clear"), QStringLiteral("clipboard:text")}));
}

TEST(SaveLocationTest, FileNameCarriesTheRequestTime) {
    // Each part is padded to a fixed width, so 9:05:07 becomes 09.05.07 and names sort by time.
    EXPECT_EQ(screenshotFileName(QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7))),
              QStringLiteral("Karvo 2024-05-01 at 09.05.07.png"));
    EXPECT_EQ(screenshotFileName(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("Karvo 1999-12-31 at 23.59.59.png"));
}

TEST(SaveLocationTest, StoredFolderOrDefaultJoinedWithTheName) {
    const QString name = QStringLiteral("Karvo 2024-05-01 at 09.05.07.png");
    const QUrl inShots = QUrl::fromLocalFile(QStringLiteral("/data/shots/") + name);
    struct Row {
        const char* name;
        std::optional<QString> stored;
        QUrl url;
    };
    // A folder that ends in a slash, the root included, must not get a second one before the name.
    // An absent key and an empty string differ: the first means the default folder, the second
    // gives no URL.
    const std::vector<Row> rows = {
        {"stored folder", QStringLiteral("/data/shots"), inShots},
        {"trailing slash", QStringLiteral("/data/shots/"), inShots},
        {"root", QStringLiteral("/"), QUrl::fromLocalFile(QStringLiteral("/") + name)},
        // Would resolve against the working folder: unusable, like a missing folder.
        {"empty stored string", QString(), QUrl()},
        {"relative stored path", QStringLiteral("shots"), QUrl()},
        {"absent key", std::nullopt, QUrl::fromLocalFile(QDir(defaultSaveFolder()).filePath(name))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(saveFileURL(row.stored, name), row.url);
    }
}

// The default folder in a home of the row's making, with the XDG user folders as written.
TEST(SaveLocationTest, DefaultFolderIsScreenshotsInPicturesMadeAtFirstUseElsePicturesElseHome) {
    struct Row {
        const char* name;
        QByteArray userDirs;          // user-dirs.dirs; empty: none
        std::vector<QString> files;   // regular files made first, relative to the home
        std::vector<QString> folders; // folders made first
        QString shown;                // defaultSaveFolder(), relative to the home
        QString used;                 // makeDefaultSaveFolder()
    };
    // In the last two rows a regular file blocks the folder. The shown folder stays the same, but
    // the one used falls back to the nearest that can be had: Pictures when Screenshots is
    // blocked, the home when Pictures is.
    const std::vector<Row> rows = {
        {"nothing made yet",
         {},
         {},
         {},
         QStringLiteral("Pictures/Screenshots"),
         QStringLiteral("Pictures/Screenshots")},
        {"both there",
         {},
         {},
         {QStringLiteral("Pictures/Screenshots")},
         QStringLiteral("Pictures/Screenshots"),
         QStringLiteral("Pictures/Screenshots")},
        {"another Pictures folder",
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         {},
         {},
         QStringLiteral("Bilder/Screenshots"),
         QStringLiteral("Bilder/Screenshots")},
        {"a file named Screenshots",
         {},
         {QStringLiteral("Pictures/Screenshots")},
         {},
         QStringLiteral("Pictures/Screenshots"),
         QStringLiteral("Pictures")},
        {"a file named Pictures",
         {},
         {QStringLiteral("Pictures")},
         {},
         QStringLiteral("Pictures/Screenshots"),
         QString()},
    };
    // The environment belongs to the whole process, so the old values are kept here and put back
    // after the rows.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Test mode never reads the user folders' file.
    QStandardPaths::setTestModeEnabled(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        const QString config = home.filePath(QStringLiteral(".config"));
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        ASSERT_TRUE(QDir().mkpath(config));
        if (!row.userDirs.isEmpty()) {
            // Closed at the end of this block, so the line is on disk before the folders are
            // looked up.
            QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write(row.userDirs);
        }
        for (const QString& f : row.files) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(home.filePath(f)).path()));
            QFile file(home.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        for (const QString& f : row.folders)
            ASSERT_TRUE(QDir().mkpath(home.filePath(f)));

        // Must be asked before makeDefaultSaveFolder, which creates the folder and would hide one
        // made merely by naming it.
        EXPECT_EQ(defaultSaveFolder(), home.filePath(row.shown));
        // Naming it makes nothing: only a save does.
        EXPECT_EQ(QFileInfo(home.filePath(row.shown)).isDir(), !row.folders.empty());
        // An empty entry in the row means the home folder itself.
        const QString used = row.used.isEmpty() ? home.path() : home.filePath(row.used);
        EXPECT_EQ(makeDefaultSaveFolder(), used);
        EXPECT_TRUE(QFileInfo(used).isDir());
        // With nothing stored, a save goes to the folder just made.
        EXPECT_EQ(saveFolder(std::nullopt), used);
    }
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST(SaveLocationTest, StoredPreferenceIsReadEvenWhenEmptyAndOnlyWhenAString) {
    const QString key = QStringLiteral("saveFolderPath");
    struct Row {
        const char* name;
        std::optional<QVariant> stored; // absent: no key at all
        std::optional<QString> expected;
    };
    // An empty string is a stored value and comes back as one, while a missing key or another type
    // gives nullopt. saveFileURL treats the two differently.
    const std::vector<Row> rows = {
        {"absent", std::nullopt, std::nullopt},
        {"empty string", QVariant(QString()), QString()},
        {"folder", QVariant(QStringLiteral("/data/shots")), QStringLiteral("/data/shots")},
        // Not strings: as if nothing were stored, so saves go to the default folder.
        {"list", QVariant(QStringList{QStringLiteral("/a"), QStringLiteral("/b")}), std::nullopt},
        {"size", QVariant(QSize(3, 4)), std::nullopt},
        {"invalid", QVariant(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before stored; the absent row relies on it.
        appSettings().remove(key);
        if (row.stored)
            appSettings().setValue(key, *row.stored);
        EXPECT_EQ(storedSaveFolderPath(), row.expected);
        if (!row.expected) {
            EXPECT_EQ(saveFolder(storedSaveFolderPath()), defaultSaveFolder());
        }
    }
    appSettings().remove(key);
}

TEST(UniqueNameTest, TakenNamesGetTheNextNumberBeforeTheExtension) {
    const QString base = QStringLiteral("Karvo 2024-05-01 at 09.05.07.png");
    struct Row {
        QStringList taken;
        QString expected;
    };
    // The plain name counts as the first, so numbering starts at 2.
    const std::vector<Row> rows = {
        {{}, base},
        {{base}, QStringLiteral("Karvo 2024-05-01 at 09.05.07 (2).png")},
        {{base, QStringLiteral("Karvo 2024-05-01 at 09.05.07 (2).png")},
         QStringLiteral("Karvo 2024-05-01 at 09.05.07 (3).png")},
        // A gap is filled: the first free number wins.
        {{base, QStringLiteral("Karvo 2024-05-01 at 09.05.07 (3).png")},
         QStringLiteral("Karvo 2024-05-01 at 09.05.07 (2).png")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        // What is taken is decided by the function passed in, so no files are needed here.
        EXPECT_EQ(uniqueFileName(base, [&](const QString& n) { return row.taken.contains(n); }),
                  row.expected);
    }
}

TEST(UniqueNameTest, SaveTargetAvoidsFilesOnDiskAndPendingSaves) {
    QTemporaryDir dir;
    const QDateTime time(QDate(2024, 5, 1), QTime(9, 5, 7));
    const QString base = screenshotFileName(time);
    // Opening for writing creates the file, and the temporary QFile closes it at once.
    QFile(dir.filePath(base)).open(QIODevice::WriteOnly);
    // A dangling link owns its name too.
    ASSERT_EQ(::symlink("/nonexistent",
                        QFile::encodeName(
                            dir.filePath(QStringLiteral("Karvo 2024-05-01 at 09.05.07 (3).png")))
                            .constData()),
              0);
    QStringList reserved{dir.filePath(QStringLiteral("Karvo 2024-05-01 at 09.05.07 (2).png"))};

    // The plain name is a file, (2) is reserved and (3) is the link, so (4) is the first free one.
    // A check that follows links would find nothing behind (3) and call it free.
    const SaveTarget target = chooseSaveTarget(
        dir.path(), time, [&](const QString& path) { return reserved.contains(path); });
    EXPECT_EQ(target.fileName, QStringLiteral("Karvo 2024-05-01 at 09.05.07 (4).png"));
    EXPECT_EQ(target.path(), dir.filePath(target.fileName));
    EXPECT_EQ(target.url(), QUrl::fromLocalFile(dir.filePath(target.fileName)));

    // Without a folder there is nothing to collide with, so the name stays unnumbered and the
    // target has no URL.
    const SaveTarget unusable = chooseSaveTarget(QString(), time, {});
    EXPECT_EQ(unusable.fileName, base); // still named in the toast
    EXPECT_TRUE(unusable.folder.isEmpty());
    EXPECT_FALSE(unusable.url().isValid());
}

TEST(WriteFileTest, WritesCompletelyAndNeverReplaces) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Karvo shot.png"));
    QString error;
    EXPECT_EQ(writeFileNoReplace(path, QByteArray("first"), &error), WriteResult::written);
    // A taken name has its own result, apart from failed, so a caller can try another name.
    EXPECT_EQ(writeFileNoReplace(path, QByteArray("second"), &error), WriteResult::exists);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Karvo shot.png")});
    // The usual mode of a new file, not a private temporary one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // With a umask of 022 this is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(WriteFileTest, UnusableFolderReportsTheReason) {
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    struct Row {
        QString path;
        QString error;
    };
    // The error is the system's own text, so a missing folder and a file in a folder's place can
    // be told apart.
    const std::vector<Row> rows = {
        {dir.filePath(QStringLiteral("missing/shot.png")),
         QStringLiteral("No such file or directory")},
        {notAFolder + QStringLiteral("/shot.png"), QStringLiteral("Not a directory")},
    };
    for (const Row& row : rows) {
        QString error;
        EXPECT_EQ(writeFileNoReplace(row.path, QByteArray("x"), &error), WriteResult::failed);
        EXPECT_EQ(error, row.error);
    }
}

TEST(SaveReservationsTest, ARenamedSaveSkipsLinksAndTheNamesOfOtherPendingSaves) {
    QTemporaryDir dir;
    const QDateTime time(QDate(2024, 5, 1), QTime(9, 5, 7));
    // Number 1 is the plain name without a suffix.
    auto numbered = [&](int n) { return numberedFileName(screenshotFileName(time), n); };
    SaveReservations held;
    const SaveTarget first = held.reserve(dir.path(), time);
    // Nothing is on disk yet, so this gets number 2 only because the first target is still held.
    const SaveTarget second = held.reserve(dir.path(), time);
    ASSERT_EQ(first.fileName, numbered(1));
    ASSERT_EQ(second.fileName, numbered(2));
    // After the requests another program takes the first name and leaves a dangling link
    // at the third.
    QFile theirs(dir.filePath(numbered(1)));
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write("theirs");
    theirs.close();
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(dir.filePath(numbered(3))).constData()),
              0);

    // Its own name is now a file, 2 belongs to the other pending save and 3 is a link, so the
    // write moves on to 4. The result carries the target really used, which may differ from the
    // one reserved.
    const SaveResult moved = writeSave(QByteArray("first"), first, held);
    EXPECT_EQ(moved.result, WriteResult::written);
    EXPECT_EQ(moved.target.fileName, numbered(4));
    EXPECT_TRUE(held.holds(second.path())); // still pending, still its own
    // Once written, both the name given up and the name used are released; from here the file
    // itself keeps the name taken.
    EXPECT_FALSE(held.holds(first.path()));
    EXPECT_FALSE(held.holds(moved.target.path()));

    // A save's own reservation does not stand in its way, so this one keeps number 2.
    const SaveResult kept = writeSave(QByteArray("second"), second, held);
    EXPECT_EQ(kept.target.fileName, numbered(2));
    EXPECT_FALSE(held.holds(second.path()));
    auto contents = [&](int n) {
        QFile f(dir.filePath(numbered(n)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(contents(1), QByteArray("theirs"));
    EXPECT_EQ(contents(2), QByteArray("second"));
    EXPECT_EQ(contents(4), QByteArray("first"));
    // The link was neither replaced nor written through.
    EXPECT_TRUE(QFileInfo(dir.filePath(numbered(3))).isSymLink());
}

TEST(SaveReservationsTest, AFailedWriteFreesItsNameAndAnUnusableFolderHoldsNone) {
    QTemporaryDir dir;
    const QDateTime time(QDate(2024, 5, 1), QTime(9, 5, 7));
    SaveReservations held;
    // Reserving does not need the folder to exist; that shows only when the file is written.
    const SaveTarget missing = held.reserve(dir.filePath(QStringLiteral("missing")), time);
    const SaveResult failed = writeSave(QByteArray("x"), missing, held);
    EXPECT_EQ(failed.result, WriteResult::failed);
    EXPECT_EQ(failed.error, QStringLiteral("No such file or directory"));
    // The name is released on failure too, or a later save could not have it.
    EXPECT_FALSE(held.holds(missing.path()));

    const SaveTarget unset = held.reserve(QString(), time);
    const SaveResult refused = writeSave(QByteArray("x"), unset, held);
    EXPECT_EQ(refused.result, WriteResult::failed);
    // An empty folder is refused with a message of its own, not a system error.
    EXPECT_EQ(refused.error, QStringLiteral("No save folder is set"));
}

} // namespace
