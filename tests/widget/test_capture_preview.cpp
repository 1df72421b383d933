// SPDX-License-Identifier: GPL-3.0-or-later
// The capture preview on Qt's offscreen platform with a manual clock: the thumbnail, the
// preview window's click and drag, the drag file and the revert.
#include "core/Log.h"
#include "menubar/PreviewWindow.h"
#include "menubar/StatusBarController.h"
#include "support/ManualScheduler.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace karvo;

namespace {

// Drives the capture preview from an image to the dropped file without real time, pointer or
// system drag. Solid-colour images go into showPreview of a controller whose clock, date, pointer
// position and drag folder come from the fixture, so sizes, file names and deadlines are exact.
// Its performDrag is replaced by a recorder that stores what was offered and answers with
// dropAction, so a test that wants a refusal sets that field before the drag. The preview's
// timeout and the file's deletion happen when a test advances the clock.
QImage capture(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What the copy hands over beside the image: bytes of its own, which the drag must not
// replace with an encoding of its own.
const QByteArray kCopiedPng = QByteArrayLiteral("\x89PNG\r\n\x1a\n the clipboard's bytes");

class FixedCompositor final : public CompositorProbe {
public:
    explicit FixedCompositor(bool on) : on_(on) {}
    bool hasCompositor() const override { return on_; }

private:
    bool on_;
};

class PreviewTest : public ::testing::Test {
protected:
    PreviewTest() {
        StatusBarController::Environment env;
        env.scheduler = &clock;
        env.now = [] { return QDateTime(QDate(2026, 12, 8), QTime(9, 5, 3)); };
        env.dragFolder = [this] { return dir.filePath(QStringLiteral("drag")); };
        env.pointer = [] { return QPoint(100, 100); };
        env.prepareWindow = [this](QWidget& w) { prepared.push_back(w.isVisible()); };
        bar = std::make_unique<StatusBarController>(
            StatusActions{}, [](const QString&) { return std::optional<Shortcut>(); }, env);
        bar->setupStatusItem();
        bar->performDrag = [this](const QMimeData& data) {
            dragged.push_back(data.urls().value(0).toLocalFile());
            draggedPng = data.data(QStringLiteral("image/png"));
            if (!dragged.back().isEmpty()) {
                EXPECT_TRUE(QFile::exists(dragged.back())) << "the file exists during the drag";
            }
            if (whileDragging)
                whileDragging(dragged.back());
            return dropAction;
        };
    }

    void show(const QImage& image, int seconds = 20) {
        bar->showPreview(image, kCopiedPng, seconds);
    }

    QTemporaryDir dir;
    test::ManualScheduler clock;
    std::unique_ptr<StatusBarController> bar;
    std::vector<QString> dragged;
    QByteArray draggedPng;
    Qt::DropAction dropAction = Qt::CopyAction;
    std::function<void(const QString& path)> whileDragging;
    std::vector<bool> prepared; // whether the window was visible when it was prepared
};

TEST(PreviewImages, ThumbnailIs18PointsHighWithRoundedCorners) {
    // 18 points high means 36 points wide at this 2:1 shape, and a ratio of 2.0 doubles both to 72
    // by 36 pixels.
    const QImage thumb = previewThumbnail(capture({400, 200}, Qt::red), 2.0);
    EXPECT_EQ(thumb.size(), QSize(72, 36));
    EXPECT_EQ(thumb.devicePixelRatio(), 2.0);
    EXPECT_EQ(qAlpha(thumb.pixel(0, 0)), 0) << "corner not rounded";
    EXPECT_EQ(thumb.pixelColor(36, 18), QColor(Qt::red));
    EXPECT_EQ(qAlpha(thumb.pixel(36, 0)), 255);
    EXPECT_EQ(PreviewWindow::sizeFor({400, 200}), QSize(200, 100));
    EXPECT_EQ(PreviewWindow::sizeFor({300, 600}), QSize(100, 200));
    // In these three cases the longer side becomes 200: 300 by 600 is divided by three, while 50
    // by 50 is enlarged four times.
    EXPECT_EQ(PreviewWindow::sizeFor({50, 50}), QSize(200, 200));
    const QImage drag = dragImage(capture({400, 200}, Qt::white), 1.0);
    EXPECT_EQ(drag.size(), QSize(200, 100));
    EXPECT_NEAR(qAlpha(drag.pixel(100, 50)), 204, 1) << "opacity 0.8";
}

// A depth-24 screen as the X server gives it: red 200, the unused fourth byte 0 (Qt takes it
// for alpha wherever it paints with a transform or an opacity).
QImage screenRed(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row, row + image.width(), 0x00c80000u);
    }
    return image;
}

void expectNear(const QColor& got, const QColor& expected, const std::string& where) {
    EXPECT_NEAR(got.red(), expected.red(), 3) << where;
    EXPECT_NEAR(got.green(), expected.green(), 3) << where;
    EXPECT_NEAR(got.blue(), expected.blue(), 3) << where;
    EXPECT_NEAR(got.alpha(), expected.alpha(), 3) << where;
}

// What a person sees: the floating window shows the capture opaque, inside a thin border; so
// does the tray's thumbnail; the drag image is at opacity 0.8; for captures of any size and
// with the screen's undefined fourth byte.
TEST(PreviewImages, ThePicturesShowTheCapture) {
    for (const QSize size : {QSize(200, 300), QSize(1920, 1080), QSize(3840, 2160)}) {
        const QImage image = screenRed(size);
        const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
        PreviewWindow window(image);
        const QImage shown = window.grab().toImage();
        for (const QPoint at :
             {shown.rect().center(), QPoint(2, 2), shown.rect().bottomRight() - QPoint(2, 2)})
            expectNear(shown.pixelColor(at), QColor(200, 0, 0), name + " window");
        // The border: darker than the capture at the edge.
        EXPECT_LT(shown.pixelColor(0, shown.height() / 2).red(), 180) << name;
        const QImage thumb = previewThumbnail(image, 2.0);
        expectNear(thumb.pixelColor(thumb.rect().center()), QColor(200, 0, 0), name + " thumbnail");
        const QImage drag = dragImage(image, 1.0).convertToFormat(QImage::Format_ARGB32);
        expectNear(drag.pixelColor(drag.rect().center()), QColor(200, 0, 0, 204), name + " drag");
    }
}

TEST_F(PreviewTest, ANewPreviewReplacesTheImageAndRestartsItsTime) {
    const QIcon normal = bar->statusItem()->icon();
    show(capture({400, 200}, Qt::red));
    EXPECT_TRUE(bar->isInPreviewMode());
    ASSERT_NE(bar->previewWindow(), nullptr);
    EXPECT_TRUE(bar->previewWindow()->isVisible());
    EXPECT_EQ(bar->previewWindow()->size(), QSize(200, 100));
    EXPECT_NE(bar->statusItem()->icon().cacheKey(), normal.cacheKey());

    clock.advance(10000);
    show(capture({200, 400}, Qt::blue));
    EXPECT_EQ(bar->previewWindow()->size(), QSize(100, 200));
    clock.advance(19999);
    EXPECT_TRUE(bar->isInPreviewMode()) << "the second preview keeps its full 20 seconds";
    clock.advance(1);
    EXPECT_FALSE(bar->isInPreviewMode());
    EXPECT_EQ(bar->previewWindow(), nullptr);
    EXPECT_EQ(bar->statusItem()->icon().cacheKey(), StatusBarController::defaultIcon().cacheKey());
}

TEST_F(PreviewTest, AClickOpensTheMenuAndADragBeyondThreePointsOffersTheFile) {
    show(capture({400, 200}, Qt::red));
    PreviewWindow* w = bar->previewWindow();
    ASSERT_NE(w, nullptr);

    // Three points is still a click: the menu, no drag.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 50));
    QMouseEvent move3(QEvent::MouseMove, QPointF(53, 50), w->mapToGlobal(QPointF(53, 50)),
                      Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &move3);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(53, 50));
    EXPECT_TRUE(bar->menu()->isVisible());
    EXPECT_TRUE(dragged.empty());
    bar->menu()->hide();

    // A right button does nothing.
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_FALSE(bar->menu()->isVisible());

    // Four points: a drag of the PNG file, and an accepted drop ends the preview at once.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 50));
    QMouseEvent move4(QEvent::MouseMove, QPointF(54, 50), w->mapToGlobal(QPointF(54, 50)),
                      Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &move4);
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0], dir.filePath(QStringLiteral("drag/Screenshot 2026-12-08-090503.png")));
    EXPECT_EQ(draggedPng, kCopiedPng) << "the copy's bytes, not a new encoding";
    QFile file(dragged[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kCopiedPng);
    file.close();
    EXPECT_FALSE(bar->isInPreviewMode());
    EXPECT_TRUE(QFile::exists(dragged[0]));
    clock.advance(1999);
    EXPECT_TRUE(QFile::exists(dragged[0]));
    clock.advance(1);
    EXPECT_FALSE(QFile::exists(dragged[0])) << "deleted 2 s after the drag";
}

TEST_F(PreviewTest, ARefusedDropKeepsThePreviewUntilItsTime) {
    dropAction = Qt::IgnoreAction;
    show(capture({400, 200}, Qt::red));
    ASSERT_TRUE(bar->startFileDrag());
    EXPECT_TRUE(bar->isInPreviewMode());
    clock.advance(2000);
    EXPECT_FALSE(QFile::exists(dragged[0]));
    clock.advance(18000);
    EXPECT_FALSE(bar->isInPreviewMode());
}

TEST_F(PreviewTest, AFileThatCannotBeWrittenStartsNoDrag) {
    StatusBarController::Environment env;
    env.scheduler = &clock;
    env.dragFolder = [this] { return dir.filePath(QStringLiteral("missing/drag")); };
    StatusBarController failing(
        StatusActions{}, [](const QString&) { return std::optional<Shortcut>(); }, env);
    QStringList lines;
    setLineSink([&](const QString& l) { lines << l; });
    failing.performDrag = [this](const QMimeData&) {
        dragged.push_back(QStringLiteral("started"));
        return Qt::CopyAction;
    };
    failing.setupStatusItem();
    failing.showPreview(capture({40, 20}, Qt::red), kCopiedPng, 20);
    EXPECT_FALSE(failing.startFileDrag());
    setLineSink({});
    EXPECT_TRUE(dragged.empty());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to write temp file: ")))
        << lines[0].toStdString();
    EXPECT_TRUE(failing.isInPreviewMode());
}

// A refused drag, another within the same second (the same file name) held for longer than
// the first one's deletion takes to come: the second drop still finds its file.
TEST_F(PreviewTest, ASecondDragOfTheSameNameKeepsItsFileUntilItsOwnDeletion) {
    dropAction = Qt::IgnoreAction;
    show(capture({400, 200}, Qt::red));
    ASSERT_TRUE(bar->startFileDrag());
    clock.advance(500);
    bool presentAtDrop = false;
    whileDragging = [&](const QString& path) {
        clock.advance(2500); // the first drag's deletion is due meanwhile
        presentAtDrop = QFile::exists(path);
    };
    ASSERT_TRUE(bar->startFileDrag());
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(dragged[0], dragged[1]);
    EXPECT_TRUE(presentAtDrop) << "the first drag's deletion took the second one's file";
    whileDragging = {};
    clock.advance(1999);
    EXPECT_TRUE(QFile::exists(dragged[1]));
    clock.advance(1);
    EXPECT_FALSE(QFile::exists(dragged[1])) << "deleted 2 s after the last drag";
}

// With the tray item switched off (showInMenuBar=false) a copy shows nothing anywhere.
TEST_F(PreviewTest, NoPreviewWhileTheStatusItemIsHidden) {
    bar->setVisible(false);
    show(capture({400, 200}, Qt::red));
    EXPECT_FALSE(bar->isInPreviewMode());
    EXPECT_EQ(bar->previewWindow(), nullptr);
    EXPECT_EQ(bar->statusItem()->icon().cacheKey(), StatusBarController::defaultIcon().cacheKey());
    EXPECT_FALSE(bar->startFileDrag());
    bar->setVisible(true);
    show(capture({400, 200}, Qt::red));
    EXPECT_NE(bar->previewWindow(), nullptr);
    EXPECT_EQ(prepared, std::vector<bool>{false}) << "prepared once, before it was shown";
    bar->setVisible(false); // switched off while it shows
    EXPECT_FALSE(bar->isInPreviewMode());
    EXPECT_EQ(bar->previewWindow(), nullptr);
}

// The preview keeps pictures at its sizes and the PNG, not the capture: a 4K copy's 33 MB go
// as soon as the copy has handed them over.
TEST_F(PreviewTest, ThePreviewKeepsNoReferenceToTheCapture) {
    const QImage big = capture({3840, 2160}, Qt::red);
    show(big);
    ASSERT_NE(bar->previewWindow(), nullptr);
    bar->previewWindow()->grab(); // painted once
    EXPECT_TRUE(big.isDetached()) << "the preview still shares the full image";
    ASSERT_TRUE(bar->startFileDrag());
    EXPECT_EQ(draggedPng, kCopiedPng);
}

// Where a compositor blends windows the card stands on a soft shadow, its corner where the
// plain card's would be; without one the window is the card alone.
TEST_F(PreviewTest, WithACompositorTheCardHasAShadow) {
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "composited" : "plain");
        FixedCompositor compositor(composited);
        StatusBarController::Environment env;
        env.scheduler = &clock;
        env.pointer = [] { return QPoint(100, 100); };
        env.compositor = &compositor;
        StatusBarController tray(
            StatusActions{}, [](const QString&) { return std::optional<Shortcut>(); }, env);
        tray.setupStatusItem();
        tray.showPreview(screenRed({300, 200}), kCopiedPng, 20);
        PreviewWindow* w = tray.previewWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cardRect().size(), QSize(200, 133));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(w->geometry().topLeft() + w->cardRect().bottomRight(),
                  area.bottomRight() - QPoint(16, 16));
        const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        expectNear(shown.pixelColor(w->cardRect().center()), QColor(200, 0, 0), "card");
        if (!composited) {
            EXPECT_EQ(w->cardRect(), w->rect());
            continue;
        }
        EXPECT_GT(w->width(), 200);
        EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "the window's corner is clear";
        const int below =
            qAlpha(shown.pixel(w->cardRect().center().x(), w->cardRect().bottom() + 3));
        EXPECT_GT(below, 20) << "no shadow under the card";
        // For a person to look at: the card over a light grey desktop.
        QImage desk(shown.size() + QSize(40, 40), QImage::Format_ARGB32);
        desk.fill(QColor(200, 200, 204));
        QPainter(&desk).drawImage(20, 20, shown);
        if (const QString folder = qEnvironmentVariable("KARVO_PICTURE_DIR"); !folder.isEmpty()) {
            EXPECT_TRUE(desk.save(QDir(folder).filePath(QStringLiteral("preview-card.png"))));
        }
    }
}

} // namespace
