// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/OverlayController.h"
#include "support/OutcomeFakes.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace karvo;
using namespace karvo::test;

namespace {

// Drives an overlay controller wired to a rig of fakes and checks what a finished selection leaves
// behind: clipboard contents, files, previews, toasts, notifications and log lines. A test opens a
// capture, fires a callback on one of the overlays, then moves the fake clock and drains the
// thread pool to let the deferred steps happen. Checks made before that drain cover the immediate
// feedback, and checks after it cover the encoded or written result. The rig's log is shared by
// the fakes, so the order of effects across them can be compared. Several tests open a second
// capture while work of the first is pending, to pin down which results may still land.
const QString kCheck = QStringLiteral("checkmark.circle.fill");
const QString kCross = QStringLiteral("xmark.circle.fill");
// The name is only as fine as one second, so further saves in that second need a number: " (2)",
// then " (3)", placed before the extension.
const QString kSavedName = QStringLiteral("Karvo 2024-05-01 at 09.05.07.png");

// Gives the tests two screens of different scale, a real temporary folder for saves and a
// controller built on the fakes. The differing scales let a test tell from the pixel size alone
// which screen a crop came from.
class CaptureOutcomesTest : public ::testing::Test {
protected:
    // The screens, pointer and folder are filled in before the environment is handed to the
    // controller. M has scale 2, so a rectangle of 100 x 50 points on it becomes 200 x 100 pixels,
    // while on L points and pixels are the same.
    void SetUp() override {
        left = fakeScreen(QStringLiteral("L"), QRectF(0, 0, 1920, 1080));
        middle = fakeScreen(QStringLiteral("M"), QRectF(1920, 0, 1280, 800), 2.0);
        rig.screens.list = {left, middle};
        rig.screens.main = left;
        rig.screens.pointer = QPointF(2000, 100); // on the middle screen
        rig.storedFolder = folder.path();
        controller = std::make_unique<OverlayController>(rig.environment());
    }

    // Open with the middle screen's overlay first and the left one second.
    void open(CaptureMode mode) {
        // Walks the start of a capture by hand: the request, the list of screens, then one frozen
        // picture per screen. The order of the two finishCapture calls decides the order of the
        // overlays, which matters because some toasts go to the first overlay's screen.
        controller->beginCapture(mode);
        rig.capture.finishContentWith(rig.screens.list);
        rig.capture.finishCapture(QStringLiteral("M"));
        rig.capture.finishCapture(QStringLiteral("L"));
        // A failed ASSERT leaves only this helper, not the test that called it. The log is emptied
        // last, so that its entries start with what the test itself does; toasts and lines are
        // kept.
        ASSERT_EQ(controller->overlayWindows().size(), 2u);
        rig.log->clear();
    }
    // Finds an overlay by the fake's own name rather than by its position or its target screen.
    // The lookup therefore still works after a test has renamed the target screen.
    FakeOverlay* overlay(const QString& name) const {
        for (size_t i = 0; i < controller->overlayWindows().size(); ++i) {
            if (rig.overlay(*controller, i)->name == name)
                return rig.overlay(*controller, i);
        }
        // callbacksOf dereferences this result without a check, so it may be used only while an
        // overlay of that name exists.
        return nullptr;
    }
    // The reference points into the overlay, so it must not be kept beyond the life of that
    // overlay. Tests that open another capture look the callbacks up again.
    SelectionCallbacks& callbacksOf(const QString& name) { return overlay(name)->callbacks; }
    // The next turn of the event loop, and the copies' and saves' work on the pool delivered.
    // A save hops between the main thread and the pool more than once: settle both until
    // neither has work left.
    void finishWork() {
        // advance(0) runs what is due without letting time pass, so the 50 ms delay before a text
        // copy ends its capture does not elapse here. Waiting for the pool comes before draining,
        // since finished work posts its result to this thread, and that may start the next round.
        for (int i = 0; i < 10; ++i) {
            rig.clock.advance(0);
            QThreadPool::globalInstance()->waitForDone();
            drainEvents();
        }
    }
    // Hidden files are listed too, so a leftover with a leading dot would show up in the
    // comparison. Sorting puts numbered names ahead of the plain one, because the space in "07
    // (2).png" sorts before the dot in "07.png".
    QStringList savedFiles() const {
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
    // One flat colour makes a single pixel enough to recognise the image later. At ratio 2 the 300
    // x 160 pixels stand for 150 x 80 points.
    static QImage annotated() {
        QImage image(300, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgb(200, 10, 10));
        image.setDevicePixelRatio(2.0);
        return image;
    }
    // Noise takes the encoder far longer than a small flat image.
    static QImage slowToEncode() {
        // The fixed seed yields the same noise on every run. The size of 1600 x 1600 also serves
        // as a label, since the crops it is compared with are far smaller.
        QImage image(1600, 1600, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = random.generate() | 0xff000000u;
        }
        // The alpha byte was forced to 0xff for each pixel, which is what Format_RGB32 expects to
        // find in memory.
        return image;
    }

    // Members are destroyed in reverse order: the controller goes first, while the fakes it works
    // with still exist, and the folder is removed last. Keep that order when adding members.
    QTemporaryDir folder;
    OutcomeRig rig;
    DisplayScreen left, middle;
    std::unique_ptr<OverlayController> controller;
};

TEST_F(CaptureOutcomesTest, CopyImageModeGivesFeedbackFirstAndTheOverlaysLeaveBeforeThePng) {
    open(CaptureMode::copyImage);
    callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(10, 20, 100, 50));

    EXPECT_EQ(rig.lines, QStringList{QStringLiteral(
                             "Selection complete: (10.0, 20.0, 100.0, 50.0) on screen M")});
    // The capture is already over here, before any pool work has been waited for.
    EXPECT_FALSE(controller->isCapturing());
    // The overlays leave at the release, their unmaps sent at once: the crop and the encode
    // run on the pool, and the toast and the sound come after.
    EXPECT_EQ(*rig.log, (QStringList{QStringLiteral("dismiss:M"), QStringLiteral("dismiss:L"),
                                     QStringLiteral("windows:flush"),
                                     QStringLiteral("toast:Image copied to clipboard"),
                                     QStringLiteral("sound")}));
    EXPECT_EQ(rig.toast.shown.back().icon, kCheck);
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("M"));
    finishWork();
    // The five entries checked above are skipped. What follows must be the clearing of the
    // clipboard, the PNG, and the preview last.
    EXPECT_EQ(rig.log->mid(5),
              (QStringList{QStringLiteral("clipboard:clear"), QStringLiteral("clipboard:png"),
                           QStringLiteral("preview")}));
    const QImage pasted = QImage::fromData(rig.clipboard.png, "PNG");
    EXPECT_EQ(pasted.size(), QSize(200, 100)); // 100 x 50 points at scale 2
    // PNG stores density as whole dots per metre. Scale 2 means 144 dots per inch, or 5669.29 per
    // metre, stored as 5669; converting back gives about 143.99, hence the tolerance.
    EXPECT_NEAR(pasted.dotsPerMeterX() * 0.0254, 144, 0.05);
    ASSERT_EQ(rig.previews.size(), 1u);
    EXPECT_EQ(rig.previews[0].seconds, 20);
    // The preview image carries its scale: 200 x 100 pixels at ratio 2 report 100 x 50.
    EXPECT_EQ(rig.previews[0].image.deviceIndependentSize(), QSizeF(100, 50));
    EXPECT_EQ(rig.previews[0].png, rig.clipboard.png) << "the preview drags what was pasted";
    // Still one toast: finishing the copy does not announce it a second time.
    EXPECT_EQ(rig.toast.shown.size(), 1u);
}

TEST_F(CaptureOutcomesTest, CopyImageOfARectangleUsesTheScreenItWasMadeOn) {
    open(CaptureMode::normal);
    // L is the second overlay, so a toast on L shows that the screen comes from the selection and
    // not from the overlay order. At scale 1 the 64 x 32 points stay 64 x 32 pixels.
    callbacksOf(QStringLiteral("L")).onCopyImage(QRectF(0, 0, 64, 32));
    EXPECT_FALSE(controller->isCapturing());
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("L"));
    EXPECT_EQ(rig.sound.plays, 1);
    finishWork();
    EXPECT_EQ(QImage::fromData(rig.clipboard.png, "PNG").size(), QSize(64, 32));
    EXPECT_EQ(rig.previews.size(), 1u);
}

TEST_F(CaptureOutcomesTest, AnnotatedCopyGoesToTheClipboardWithFeedbackOnTheFirstOverlay) {
    open(CaptureMode::normal);
    // The selection was on L; the toast still goes to the first overlay's screen.
    callbacksOf(QStringLiteral("L")).onCopyAnnotatedImage(annotated());
    EXPECT_FALSE(controller->isCapturing());
    EXPECT_EQ(rig.toast.shown.back().message, QStringLiteral("Image copied to clipboard"));
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("M"));
    EXPECT_EQ(rig.sound.plays, 1);
    // The toast and the sound have already gone out, but the PNG has not reached the clipboard
    // yet.
    EXPECT_TRUE(rig.clipboard.png.isEmpty());
    finishWork();
    const QImage pasted = QImage::fromData(rig.clipboard.png, "PNG");
    EXPECT_EQ(pasted.size(), QSize(300, 160));
    EXPECT_EQ(pasted.pixel(5, 5), qRgb(200, 10, 10));
    ASSERT_EQ(rig.previews.size(), 1u);
    EXPECT_EQ(rig.previews[0].image, annotated());
}

TEST_F(CaptureOutcomesTest, AnnotatedFeedbackScreenFallsBackToTheMainThenTheFirstScreen) {
    // Outside a capture there is no overlay to take the screen from.
    controller->outcomes().copyAnnotatedImage(annotated());
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("L")); // the main screen
    rig.screens.main.reset();
    // The list is reordered so that its first screen is M. With L still in front, this fallback
    // would give the same answer as the main screen did above.
    rig.screens.list = {middle, left};
    controller->outcomes().saveAnnotatedImage(annotated());
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("M")); // the first of the list
}

TEST_F(CaptureOutcomesTest, SaveShowsTheNameFirstThenWritesThePreviewAndTheNotification) {
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onSaveImage(QRectF(10, 20, 100, 50));
    EXPECT_FALSE(controller->isCapturing());
    // The file name is settled and announced at the request, before the file exists.
    EXPECT_EQ(rig.toast.shown.back().message, QStringLiteral("Saved to ") + kSavedName);
    EXPECT_EQ(rig.toast.shown.back().icon, kCheck);
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("M"));
    EXPECT_EQ(rig.sound.plays, 1);
    EXPECT_TRUE(savedFiles().isEmpty()); // not yet written

    finishWork();
    ASSERT_EQ(savedFiles(), QStringList{kSavedName});
    const QImage saved(QDir(folder.path()).filePath(kSavedName), "PNG");
    EXPECT_EQ(saved.size(), QSize(200, 100));
    // This count also backs the order check below: indexOf gives -1 for a missing entry, and -1
    // would pass as coming earlier.
    EXPECT_EQ(rig.log->filter(QStringLiteral("preview")).size(), 1);
    QFile written(QDir(folder.path()).filePath(kSavedName));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_EQ(rig.previews.size(), 1u);
    // Byte equality, not just equal pixels: the preview holds the very PNG that was written.
    EXPECT_EQ(rig.previews[0].png, written.readAll()) << "the preview drags the saved file";
    ASSERT_EQ(rig.notifier.posted.size(), 1u);
    EXPECT_EQ(rig.notifier.posted[0].fileName, kSavedName);
    EXPECT_EQ(rig.notifier.posted[0].fileUrl,
              QUrl::fromLocalFile(QDir(folder.path()).filePath(kSavedName)));
    // Preview before the notification; the success toast stays the only one.
    EXPECT_LT(rig.log->indexOf(QStringLiteral("preview")),
              rig.log->indexOf(QStringLiteral("notify:") + kSavedName));
    EXPECT_EQ(rig.toast.shown.size(), 1u);
}

TEST_F(CaptureOutcomesTest, AnnotatedSaveWritesTheGivenImage) {
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("L")).onSaveAnnotatedImage(annotated());
    // The selection was on L, but an annotated save, like an annotated copy, reports on the first
    // overlay's screen, M.
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("M"));
    finishWork();
    const QImage saved(QDir(folder.path()).filePath(kSavedName), "PNG");
    EXPECT_EQ(saved.size(), QSize(300, 160));
    EXPECT_EQ(saved.pixel(5, 5), qRgb(200, 10, 10));
    EXPECT_EQ(rig.notifier.posted.size(), 1u);
}

TEST_F(CaptureOutcomesTest, SavesInTheSameSecondKeepEveryFileAndReportInRequestOrder) {
    // An earlier file of that second is already there, and two saves are pending at once.
    // The first takes the encoder far longer: its report still comes first.
    QFile(QDir(folder.path()).filePath(kSavedName)).open(QIODevice::WriteOnly);
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("L")).onSaveAnnotatedImage(slowToEncode());
    // Opens a second capture without finishing the first save, so both saves are pending together.
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onSaveImage(QRectF(0, 0, 40, 40));
    const QString second = QStringLiteral("Karvo 2024-05-01 at 09.05.07 (2).png");
    const QString third = QStringLiteral("Karvo 2024-05-01 at 09.05.07 (3).png");
    // The plain name exists on disk, so the first save gets (2). The second gets (3) although the
    // first has not reported yet, so a name promised to a pending save already counts as taken.
    EXPECT_EQ(rig.toast.messages(), (QStringList{QStringLiteral("Saved to ") + second,
                                                 QStringLiteral("Saved to ") + third}));

    finishWork();
    // In sorted order the two numbered names come before the plain one.
    EXPECT_EQ(savedFiles(), (QStringList{second, third, kSavedName}));
    EXPECT_EQ(QFileInfo(QDir(folder.path()).filePath(kSavedName)).size(), 0); // untouched
    EXPECT_EQ(QImage(QDir(folder.path()).filePath(second)).size(), QSize(1600, 1600));
    // 40 x 40 points on M at scale 2 make 80 x 80 pixels, which tells this file apart from the
    // 1600 x 1600 one.
    EXPECT_EQ(QImage(QDir(folder.path()).filePath(third)).size(), QSize(80, 80));
    ASSERT_EQ(rig.notifier.posted.size(), 2u);
    EXPECT_EQ(rig.notifier.posted[0].fileName, second);
    EXPECT_EQ(rig.notifier.posted[1].fileName, third);
    ASSERT_EQ(rig.previews.size(), 2u);
    // Previews follow the order of the requests as well, even though the small image is much
    // quicker to encode.
    EXPECT_EQ(rig.previews[0].image.size(), QSize(1600, 1600));
    EXPECT_EQ(rig.previews[1].image.size(), QSize(80, 80));
    EXPECT_EQ(rig.log->filter(QStringLiteral("notify:")).size(), 2);
    EXPECT_LT(rig.log->indexOf(QStringLiteral("notify:") + second),
              rig.log->indexOf(QStringLiteral("notify:") + third));
}

TEST_F(CaptureOutcomesTest, TheLastCopyAskedForStaysOnTheClipboard) {
    // The first copy takes the encoder far longer than the ones after it.
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onCopyAnnotatedImage(slowToEncode());
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onCopyImage(QRectF(0, 0, 20, 10));
    finishWork();
    // 20 x 10 points on M give 40 x 20 pixels, so this is the second copy. The slower first one
    // must not replace it when its encoding ends.
    EXPECT_EQ(QImage::fromData(rig.clipboard.png, "PNG").size(), QSize(40, 20));
    ASSERT_EQ(rig.previews.size(), 2u);
    // The overtaken copy still gets its preview, and gets it first; only the clipboard is reserved
    // for the latest request.
    EXPECT_EQ(rig.previews[0].image.size(), QSize(1600, 1600));
    EXPECT_EQ(rig.previews[1].image.size(), QSize(40, 20));

    // Text copied while an image is still being encoded is what stays.
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onCopyAnnotatedImage(slowToEncode());
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(0, 0, 100, 50));
    callbacksOf(QStringLiteral("M")).onCopySelectedText({word(QStringLiteral("words"), 0.1, 0.5)});
    finishWork();
    // The text goes onto the clipboard while the image requested before it is still pending. When
    // that encoding ends, it has to notice the newer copy and leave the clipboard alone.
    EXPECT_EQ(rig.clipboard.text, QStringLiteral("words"));
    EXPECT_TRUE(rig.clipboard.png.isEmpty());
    // Checks the order too: no image entry or clearing may follow the text in the log.
    EXPECT_EQ(rig.log->filter(QStringLiteral("clipboard:")).last(),
              QStringLiteral("clipboard:text"));
}

TEST_F(CaptureOutcomesTest, ANameTakenAfterTheRequestMovesOnPastLinksAndSaysSo) {
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onSaveImage(QRectF(0, 0, 40, 40));
    // Another program writes that very name before our write, and a dangling link sits at
    // the next number.
    QFile other(QDir(folder.path()).filePath(kSavedName));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("theirs");
    other.close();
    const QString second = QStringLiteral("Karvo 2024-05-01 at 09.05.07 (2).png");
    // A dangling link counts as absent when a check follows it, so testing whether the target
    // exists would call (2) free. The save must treat the link itself as an occupied name and go
    // on to (3).
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(folder.filePath(second)).constData()), 0);
    finishWork();
    const QString third = QStringLiteral("Karvo 2024-05-01 at 09.05.07 (3).png");
    EXPECT_EQ(savedFiles(), (QStringList{third, kSavedName})); // links are not files
    // Six bytes is the length of "theirs", so the other program's file was not overwritten.
    EXPECT_EQ(QFileInfo(other).size(), 6);
    EXPECT_TRUE(QFileInfo(folder.filePath(second)).isSymLink());
    EXPECT_EQ(QImage(folder.filePath(third)).size(), QSize(80, 80));
    // The toast shown at the request named the plain file. Since the name changed at writing time,
    // a new toast gives the one really used.
    EXPECT_EQ(rig.toast.shown.back().message, QStringLiteral("Saved to ") + third);
    ASSERT_EQ(rig.notifier.posted.size(), 1u);
    EXPECT_EQ(rig.notifier.posted[0].fileName, third);
}

TEST_F(CaptureOutcomesTest, MissingScreenshotOrOverlayLeavesTheCaptureOpen) {
    // No picture was taken for X, so a lookup of its frozen display must fail, even though its
    // rectangle overlaps L's.
    const DisplayScreen elsewhere = fakeScreen(QStringLiteral("X"), QRectF(0, 0, 800, 600));
    // One way of asking for an outcome that cannot be produced, with the mode to open in and the
    // line it must log.
    struct Row {
        const char* name;
        CaptureMode mode;
        std::function<void(OverlayController&, CaptureOutcomesTest&)> act;
        QString line;
    };
    const QString noShot = QStringLiteral("No screenshot found for this screen");
    const std::vector<Row> rows = {
        {"copy", CaptureMode::normal,
         [&](OverlayController& c, auto&) {
             c.outcomes().copyImage(QRectF(0, 0, 20, 20), elsewhere);
         },
         noShot},
        {"save", CaptureMode::normal,
         [&](OverlayController& c, auto&) {
             c.outcomes().saveImage(QRectF(0, 0, 20, 20), elsewhere);
         },
         noShot},
        {"copy-image selection", CaptureMode::copyImage,
         [&](OverlayController& c, auto&) {
             c.outcomes().selectionFinished(QRectF(0, 0, 20, 20), elsewhere);
         },
         noShot},
        {"text of a selection", CaptureMode::copyText,
         [&](OverlayController& c, auto&) {
             c.outcomes().selectionFinished(QRectF(0, 0, 20, 20), elsewhere);
         },
         noShot},
        {"text without an overlay", CaptureMode::copyText,
         [this](OverlayController&, CaptureOutcomesTest&) {
             // The frozen display is there, but no overlay claims the screen any more.
             overlay(QStringLiteral("M"))->targetScreen.name = QStringLiteral("gone");
             callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(0, 0, 20, 20));
         },
         QStringLiteral("No overlay window found for this screen")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.mode);
        rig.lines.clear();
        rig.toast.shown.clear();
        row.act(*controller, *this);
        // Long enough for a deferred recognition to start and for the 50 ms end of a text copy to
        // fire, had either been scheduled by mistake.
        rig.clock.advance(100);
        // Only the last line is compared, because a selection may log its own completion before
        // the failure.
        EXPECT_EQ(rig.lines.last(), row.line);
        EXPECT_TRUE(controller->isCapturing());
        EXPECT_TRUE(rig.toast.shown.empty());
        // The sound and recognition counts are not reset between rows, so zero here covers the
        // rows before as well.
        EXPECT_EQ(rig.sound.plays, 0);
        EXPECT_EQ(rig.ocr.images.size(), 0u);
        // The failure left the capture open, so it is ended by hand before the next row opens its
        // own.
        controller->endCapture();
    }
}

TEST_F(CaptureOutcomesTest, FailedCropsAreReportedAndNeverShownAsSuccess) {
    // Far outside M's 1280 x 800 points, so cropping it yields nothing.
    const QRectF offScreen(5000, 5000, 50, 50);
    // The expected toasts and lines of one failure, and whether the capture survives it. A failure
    // before recognition keeps the capture open; copying and saving have already closed it and
    // shown a success toast, so their failure arrives as a second toast.
    struct Row {
        const char* name;
        std::function<void(SelectionCallbacks&)> act;
        QStringList toasts;
        QStringList lines;
        bool capturing;
    };
    const std::vector<Row> rows = {
        {"before recognition",
         [&](SelectionCallbacks& cb) { cb.onSelectionComplete(offScreen); },
         {QStringLiteral("Failed to process image")},
         {},
         true},
        {"when copying",
         [&](SelectionCallbacks& cb) { cb.onCopyImage(offScreen); },
         {QStringLiteral("Image copied to clipboard"), QStringLiteral("Failed to copy image")},
         {QStringLiteral("Failed to crop image")},
         false},
        {"when saving",
         [&](SelectionCallbacks& cb) { cb.onSaveImage(offScreen); },
         {QStringLiteral("Saved to ") + kSavedName, QStringLiteral("Failed to save image")},
         {QStringLiteral("Failed to crop image")},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(CaptureMode::normal);
        rig.toast.shown.clear();
        rig.lines.clear();
        row.act(callbacksOf(QStringLiteral("M")));
        finishWork();
        EXPECT_EQ(rig.toast.messages(), row.toasts);
        EXPECT_EQ(rig.toast.shown.back().icon, kCross);
        EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("M"));
        // The filter drops the line about the completed selection, which is no failure.
        EXPECT_EQ(rig.lines.filter(QStringLiteral("Failed")), row.lines);
        EXPECT_EQ(controller->isCapturing(), row.capturing);
        EXPECT_TRUE(rig.clipboard.png.isEmpty());
        EXPECT_TRUE(rig.previews.empty());
        EXPECT_TRUE(rig.notifier.posted.empty());
        EXPECT_TRUE(savedFiles().isEmpty());
        // For the copy and save rows the capture is already over, so this call has to be harmless
        // then.
        controller->endCapture();
    }
}

TEST_F(CaptureOutcomesTest, ClipboardEncodeFailureSaysSoAndShowsNoPreview) {
    open(CaptureMode::normal);
    // Gives the clipboard older content, so the check at the end can tell a cleared clipboard from
    // one that was never filled.
    rig.clipboard.setText(QStringLiteral("earlier"));
    // A null image cannot be encoded as PNG, which makes the copy fail after its success toast is
    // out.
    callbacksOf(QStringLiteral("M")).onCopyAnnotatedImage(QImage());
    finishWork();
    EXPECT_EQ(rig.toast.messages(), (QStringList{QStringLiteral("Image copied to clipboard"),
                                                 QStringLiteral("Failed to copy image")}));
    EXPECT_EQ(rig.toast.shown.back().icon, kCross);
    // The earlier text is gone too: a failed copy leaves an empty clipboard, not stale content
    // that could be pasted as if it were the new image.
    EXPECT_TRUE(rig.clipboard.isEmpty);
    EXPECT_TRUE(rig.previews.empty());
}

TEST_F(CaptureOutcomesTest, SaveFailuresReplaceTheToastAndPostNothing) {
    QTemporaryDir cwd; // an empty folder must not mean the working folder
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    QFile(folder.filePath(QStringLiteral("plain-file"))).open(QIODevice::WriteOnly);
    // One cause of failure with the toast and log line it leads to. An empty line means that
    // nothing is logged, as when encoding fails.
    struct Row {
        const char* name;
        // An optional holding an empty string is a stored but empty setting, which is different
        // from no stored value at all. The last row uses the former.
        std::optional<QString> stored;
        QImage image;
        QString toast;
        QString line;
    };
    const std::vector<Row> rows = {
        {"encoding fails", folder.path(), QImage(), QStringLiteral("Failed to create image"), {}},
        {"folder is a file", folder.filePath(QStringLiteral("plain-file")), annotated(),
         QStringLiteral("Failed to save image"),
         QStringLiteral("Failed to save image: Not a directory")},
        {"folder missing", folder.filePath(QStringLiteral("missing")), annotated(),
         QStringLiteral("Failed to save image"),
         QStringLiteral("Failed to save image: No such file or directory")},
        {"empty stored folder", QString(), annotated(), QStringLiteral("Failed to save image"),
         QStringLiteral("Failed to save image: No save folder is set")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rig.storedFolder = row.stored;
        open(CaptureMode::normal);
        rig.toast.shown.clear();
        rig.lines.clear();
        callbacksOf(QStringLiteral("M")).onSaveAnnotatedImage(row.image);
        // Even with an unusable folder the first toast claims success, because the write has not
        // been tried yet. The failure toast replaces it afterwards.
        EXPECT_EQ(rig.toast.messages(), QStringList{QStringLiteral("Saved to ") + kSavedName});
        finishWork();
        EXPECT_EQ(rig.toast.messages().last(), row.toast);
        EXPECT_EQ(rig.toast.shown.back().icon, kCross);
        EXPECT_EQ(rig.lines, row.line.isEmpty() ? QStringList() : QStringList{row.line});
        EXPECT_TRUE(rig.previews.empty());
        EXPECT_TRUE(rig.notifier.posted.empty());
        EXPECT_FALSE(controller->isCapturing());
    }
    // Qt resolves an empty folder path against the working folder, so a file written for the last
    // row would have landed here.
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The working folder belongs to the whole process. It is put back for later tests, and before
    // cwd's destructor removes the folder it points to.
    QDir::setCurrent(oldCwd);
}

TEST_F(CaptureOutcomesTest, CopyTextModeCopiesTheLinesAndEndsAfterFiftyMilliseconds) {
    open(CaptureMode::copyText);
    callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(10, 20, 100, 50));
    EXPECT_EQ(rig.ocr.images.size(), 0u); // recognition starts on the next turn
    rig.clock.advance(0);
    ASSERT_EQ(rig.ocr.images.size(), 1u);
    EXPECT_EQ(rig.ocr.images[0].size(), QSize(200, 100));

    rig.ocr.finish(0, {word(QStringLiteral("Hello"), 0.1, 0.7),
                       word(QStringLiteral("world"), 0.4, 0.7),
                       word(QStringLiteral("again"), 0.1, 0.3)});
    // Words at the same height, 0.7, are joined by a space; the one at 0.3 starts a new line. The
    // text is on the clipboard at once, while the capture stays open for its last 50 ms.
    EXPECT_EQ(rig.clipboard.text, QStringLiteral("Hello world\nagain"));
    EXPECT_EQ(controller->outcomes().detectedTextRegions().size(), 3);
    EXPECT_TRUE(controller->isCapturing());
    // 49 ms and then 1 ms pin the delay to exactly 50. The toast appears only once the capture has
    // ended.
    rig.clock.advance(49);
    EXPECT_TRUE(controller->isCapturing());
    EXPECT_TRUE(rig.toast.shown.empty());
    rig.clock.advance(1);
    EXPECT_FALSE(controller->isCapturing());
    ASSERT_EQ(rig.toast.shown.size(), 1u);
    EXPECT_EQ(rig.toast.shown[0].message, QStringLiteral("Text copied to clipboard"));
    EXPECT_EQ(rig.toast.shown[0].icon, QStringLiteral("doc.text"));
    EXPECT_EQ(rig.toast.shown[0].screen, QStringLiteral("M"));
    // Copying text gives no sound and no preview, unlike copying an image.
    EXPECT_EQ(rig.sound.plays, 0);
    EXPECT_TRUE(rig.previews.empty());
}

TEST_F(CaptureOutcomesTest, CopyTextModeWithoutTextSaysSoAndEndsAfterFiftyMilliseconds) {
    open(CaptureMode::copyText);
    callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(10, 20, 100, 50));
    rig.clock.advance(0);
    rig.ocr.finish(0, {});
    // This toast is shown while the capture is still open, whereas the one for copied text waits
    // for the end.
    ASSERT_EQ(rig.toast.shown.size(), 1u);
    EXPECT_EQ(rig.toast.shown[0].message, QStringLiteral("No text detected"));
    EXPECT_EQ(rig.toast.shown[0].icon, kCross);
    EXPECT_EQ(rig.toast.shown[0].screen, QStringLiteral("M"));
    EXPECT_TRUE(rig.clipboard.text.isEmpty());
    rig.clock.advance(49);
    EXPECT_TRUE(controller->isCapturing());
    rig.clock.advance(1);
    EXPECT_FALSE(controller->isCapturing());
}

TEST_F(CaptureOutcomesTest, NormalModeShowsOnlyTheWordsOfTheCurrentSelection) {
    open(CaptureMode::normal);
    // One overlay serves all the selections of this test, so the reference stays valid throughout.
    auto& cb = callbacksOf(QStringLiteral("M"));
    cb.onSelectionComplete(QRectF(0, 0, 100, 50));
    rig.clock.advance(0);
    // A second selection starts its own recognition and does not wait for the first. The fake
    // numbers them by start order, so 0 is the first selection and 1 the second.
    cb.onSelectionComplete(QRectF(20, 20, 100, 50));
    rig.clock.advance(0);
    ASSERT_EQ(rig.ocr.images.size(), 2u);
    const TextRegions first{word(QStringLiteral("first"), 0.1, 0.5)};
    const TextRegions second{word(QStringLiteral("second"), 0.1, 0.5)};
    // The second finishes first; the first one's words arrive late, for a selection that is
    // no longer there, and are dropped.
    rig.ocr.finish(1, second);
    rig.ocr.finish(0, first);
    EXPECT_EQ(controller->outcomes().detectedTextRegions(), second);
    // The words reach the overlay as well as the stored list; both must show the second selection.
    EXPECT_EQ(overlay(QStringLiteral("M"))->shownRegions, second);
    // A later selection without text keeps them.
    cb.onSelectionComplete(QRectF(40, 20, 100, 50));
    rig.clock.advance(0);
    rig.ocr.finish(2, {});
    EXPECT_EQ(controller->outcomes().detectedTextRegions(), second);
    EXPECT_TRUE(controller->isCapturing());
    // An empty result is silent in normal mode, while the copy-text mode reports it with a toast
    // and ends the capture.
    EXPECT_TRUE(rig.toast.shown.empty());
    EXPECT_TRUE(rig.clipboard.text.isEmpty());
    EXPECT_TRUE(overlay(QStringLiteral("L"))->shownRegions.isEmpty());
}

TEST_F(CaptureOutcomesTest, CopyAllTextCopiesTheRecognizedWordsOrSaysThereAreNone) {
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("L")).onCopyAllText();
    ASSERT_EQ(rig.toast.shown.size(), 1u);
    EXPECT_EQ(rig.toast.shown[0].message, QStringLiteral("No text detected"));
    EXPECT_EQ(rig.toast.shown[0].screen, QString()); // no selection yet: the main screen
    EXPECT_TRUE(controller->isCapturing());

    callbacksOf(QStringLiteral("L")).onSelectionComplete(QRectF(0, 0, 100, 50));
    // Asked before the clock has moved, so recognition has not started and there are still no
    // words. The toast now has a screen, because a selection was made on L.
    callbacksOf(QStringLiteral("L")).onCopyAllText();
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("L"));
    rig.clock.advance(0);
    rig.ocr.finish(0, {word(QStringLiteral("found"), 0.1, 0.5)});
    callbacksOf(QStringLiteral("L")).onCopyAllText();
    EXPECT_EQ(rig.clipboard.text, QStringLiteral("found"));
    rig.clock.advance(50);
    EXPECT_FALSE(controller->isCapturing());
    EXPECT_EQ(rig.toast.shown.back().message, QStringLiteral("Text copied to clipboard"));
}

TEST_F(CaptureOutcomesTest, CopySelectedTextCopiesTheGivenWordsOnly) {
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onCopySelectedText({});
    rig.clock.advance(100);
    EXPECT_TRUE(controller->isCapturing()); // nothing picked: nothing happens
    EXPECT_FALSE(rig.log->contains(QStringLiteral("clipboard:text")));

    callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(0, 0, 100, 50));
    callbacksOf(QStringLiteral("M"))
        .onCopySelectedText(
            {word(QStringLiteral("b"), 0.5, 0.5), word(QStringLiteral("a"), 0.1, 0.5)});
    // The given order is kept although "b" lies to the right of "a" (0.5 against 0.1). The clock
    // has not moved since the selection, so no recognition has run and the text comes from the
    // argument alone.
    EXPECT_EQ(rig.clipboard.text, QStringLiteral("b a"));
    rig.clock.advance(50);
    EXPECT_FALSE(controller->isCapturing());
    EXPECT_EQ(rig.toast.shown.back().screen, QStringLiteral("M"));
}

// The previous copy's preview and toast ended up in the next capture's picture.
TEST_F(CaptureOutcomesTest, ANewCaptureHidesTheToastAndThePreviewBeforeItFreezes) {
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onCopyImage(QRectF(0, 0, 64, 32));
    finishWork();
    ASSERT_EQ(rig.previews.size(), 1u);
    // Keeps the wait for the windows from completing until release() is called, which makes the
    // moment between hiding and freezing observable.
    rig.windows.hold = true;
    rig.log->clear();
    // The earlier capture has already made requests, so only the difference counts.
    const int requests = rig.capture.contentRequests;
    controller->beginCapture(CaptureMode::normal);
    EXPECT_EQ(*rig.log,
              (QStringList{QStringLiteral("toast:dismiss"), QStringLiteral("preview:hide"),
                           QStringLiteral("windows:wait")}));
    // Nothing is asked of the screens while the wait is held. Starting earlier could freeze the
    // old toast and preview into the new picture.
    EXPECT_EQ(rig.capture.contentRequests, requests);
    rig.windows.release();
    EXPECT_EQ(rig.capture.contentRequests, requests + 1);
}

// The recognition of an abandoned capture went on, holding the cores the next one needs.
TEST_F(CaptureOutcomesTest, ARecognitionNobodyWillReadIsCancelled) {
    // One way to make a running recognition pointless, and whether the capture stays open after
    // it.
    struct Row {
        const char* name;
        std::function<void(SelectionCallbacks&)> act;
        bool capturing;
    };
    const std::vector<Row> rows = {
        {"escape", [](SelectionCallbacks& cb) { cb.onCancel(); }, false},
        {"a copy of the image",
         [](SelectionCallbacks& cb) { cb.onCopyImage(QRectF(0, 0, 100, 50)); }, false},
        {"a save of the image",
         [](SelectionCallbacks& cb) { cb.onSaveImage(QRectF(0, 0, 100, 50)); }, false},
        {"a new selection",
         [](SelectionCallbacks& cb) { cb.onSelectionComplete(QRectF(30, 30, 100, 50)); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(CaptureMode::normal);
        // The fake keeps its requests across rows, so this row's recognition sits at the current
        // count and not at 0.
        const size_t first = rig.ocr.images.size();
        callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(0, 0, 100, 50));
        rig.clock.advance(0);
        ASSERT_EQ(rig.ocr.images.size(), first + 1);
        // Confirms that the recognition was live beforehand, so the cancellation seen below is due
        // to the row's action.
        EXPECT_FALSE(rig.ocr.isCanceled(first));
        row.act(callbacksOf(QStringLiteral("M")));
        rig.clock.advance(0);
        EXPECT_TRUE(rig.ocr.isCanceled(first));
        EXPECT_EQ(controller->isCapturing(), row.capturing);
        if (row.capturing) {
            // The new selection's own recognition runs.
            ASSERT_EQ(rig.ocr.images.size(), first + 2);
            EXPECT_FALSE(rig.ocr.isCanceled(first + 1));
            controller->endCapture();
        }
        // Settles the copy or save of this row, so its late results do not run into the next row's
        // capture.
        finishWork();
    }
}

TEST_F(CaptureOutcomesTest, LateRecognitionChangesNothingOfALaterCapture) {
    open(CaptureMode::copyText);
    callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(0, 0, 100, 50));
    rig.clock.advance(0);
    callbacksOf(QStringLiteral("M")).onCancel();
    open(CaptureMode::normal);

    // The fake delivers a result although the capture was cancelled. It belonged to a copy-text
    // capture, so accepting it would fill the clipboard and end the capture that is open now.
    rig.ocr.finish(0, {word(QStringLiteral("late"), 0.1, 0.5)});
    EXPECT_TRUE(controller->outcomes().detectedTextRegions().isEmpty());
    EXPECT_TRUE(rig.clipboard.text.isEmpty());
    EXPECT_TRUE(overlay(QStringLiteral("M"))->shownRegions.isEmpty());
    // Goes well past the 50 ms after which a text copy would have closed the capture.
    rig.clock.advance(100);
    EXPECT_TRUE(controller->isCapturing());
    EXPECT_TRUE(rig.toast.shown.empty());
}

TEST_F(CaptureOutcomesTest, TextCopyEndsOnlyItsOwnCapture) {
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onSelectionComplete(QRectF(0, 0, 100, 50));
    // Puts the text on the clipboard at once and schedules the end of this capture 50 ms later.
    // That pending end is what the new capture must survive.
    callbacksOf(QStringLiteral("M")).onCopySelectedText({word(QStringLiteral("a"), 0.1, 0.5)});
    // Cancelled and started again within the 50 ms.
    callbacksOf(QStringLiteral("M")).onCancel();
    open(CaptureMode::normal);
    // The first capture's delay runs out here, with the second capture open.
    rig.clock.advance(50);
    EXPECT_TRUE(controller->isCapturing());
    EXPECT_EQ(rig.clipboard.text, QStringLiteral("a"));
    // Its toast waits until the open capture is over.
    EXPECT_TRUE(rig.toast.shown.empty());
    controller->endCapture();
    EXPECT_EQ(rig.toast.messages(), QStringList{QStringLiteral("Text copied to clipboard")});
}

// A copy's preview arrived once its PNG was encoded, over the next capture's overlays and
// into the pictures of its other displays. The copy reaches the clipboard at once; its
// preview and toasts wait until the capture open then ends, or fails to start.
TEST_F(CaptureOutcomesTest, FeedbackOfAnEndedCaptureWaitsForTheOpenOneToEnd) {
    // Two ways a newer capture can be in progress and then stop: fully open and cancelled, or
    // begun without screen content and then failing.
    struct Row {
        const char* name;
        std::function<void()> begin, end;
    };
    const std::vector<Row> rows = {
        {"open, then escape", [this] { open(CaptureMode::normal); },
         [this] { callbacksOf(QStringLiteral("M")).onCancel(); }},
        {"starting, then failing", [this] { controller->beginCapture(CaptureMode::normal); },
         [this] { rig.capture.finishContent(std::nullopt); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes what the previous row produced, so the checks below see only this row's copy.
        rig.previews.clear();
        rig.clipboard.png.clear();
        open(CaptureMode::normal);
        callbacksOf(QStringLiteral("M")).onCopyImage(QRectF(0, 0, 64, 32));
        // Taken after the copy's own immediate toast, so the comparison below notices any toast
        // added while the newer capture is in progress.
        const size_t toasts = rig.toast.shown.size();
        row.begin();
        finishWork();
        // 64 x 32 points at scale 2. The clipboard does not wait for the newer capture; only the
        // visible feedback does.
        EXPECT_EQ(QImage::fromData(rig.clipboard.png, "PNG").size(), QSize(128, 64));
        EXPECT_TRUE(rig.previews.empty());
        EXPECT_EQ(rig.toast.shown.size(), toasts);
        row.end();
        EXPECT_FALSE(controller->isCapturing());
        // No work is run between the end of the capture and this check, so the held preview must
        // be released by the end itself.
        EXPECT_EQ(rig.previews.size(), 1u);
    }
}

TEST_F(CaptureOutcomesTest, DeferredWorkOfADestroyedControllerDoesNothing) {
    open(CaptureMode::normal);
    callbacksOf(QStringLiteral("M")).onCopyImage(QRectF(0, 0, 40, 40));
    // The copy is still pending. The rig outlives the controller, so anything that still arrived
    // would be recorded by the fakes and caught below.
    controller.reset();
    // Fires the steps the copy left on the clock. They must notice that the controller is gone and
    // not touch it.
    rig.clock.advance(100);
    EXPECT_TRUE(rig.clipboard.png.isEmpty());
    EXPECT_TRUE(rig.previews.empty());
}

} // namespace
