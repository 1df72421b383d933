// SPDX-License-Identifier: GPL-3.0-or-later
// What a capture leaves behind on real X servers: the PNG other programs paste from the
// clipboard, the files written by a save, and the notification that reveals them.

#include "harness/DesktopTest.h"
#include "harness/Pattern.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include <filesystem>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo::e2e {
namespace {

// The pHYs resolution of a PNG in dots per inch (x axis), 0 without one.
double pngDpi(const std::string& png) {
    size_t at = 8;
    auto be32 = [&](size_t i) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 3]));
    };
    while (at + 12 <= png.size()) {
        const std::uint32_t length = be32(at);
        if (png.compare(at + 4, 4, "pHYs") == 0 && length == 9 && png[at + 16] == 1)
            return be32(at + 8) * 0.0254;
        at += 12 + length;
    }
    return 0;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, '\t');)
        out.push_back(f);
    return out;
}

std::set<std::string> filesIn(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        names.insert(entry.path().filename().string());
    return names;
}

class OutcomeTest : public DesktopTest {
protected:
    std::string desktopDir() { return desktop().dir(); }
    std::string notificationLog() { return readFile(desktopDir() + "/notifications.log"); }

    // The desktop's notification server; with `invoke`, it picks that action on every one.
    void startNotificationServer(const std::string& invoke) {
        std::vector<std::string> argv = {KARVO_E2E_NOTIFICATION_SERVER, "--log",
                                         desktopDir() + "/notifications.log"};
        if (!invoke.empty()) {
            argv.push_back("--invoke");
            argv.push_back(invoke);
        }
        std::string error;
        notifications_ = Process::start(
            {argv, desktop().environment(), {}, {desktopDir() + "/notifications.err"}, 1}, &error);
        ASSERT_TRUE(notifications_) << error;
        const auto ready = notifications_->readLine(30s);
        ASSERT_EQ(ready, std::optional<std::string>("ready"))
            << readFile(desktopDir() + "/notifications.err");
    }

    // The stored save folder, as the settings window would keep it.
    void storeSaveFolder(const std::string& folder) {
        const std::string dir = desktop().home() + "/.config";
        mkdir(dir.c_str(), 0700);
        ASSERT_TRUE(
            writeFile(dir + "/app.karvo.Karvo.conf", "[General]\nsaveFolderPath=" + folder + "\n"));
    }

    // The resident instance with extra variables in its environment.
    void startKarvo(const Environment& extra = {}) {
        std::string error;
        ASSERT_TRUE(karvo().startInstanceWith({{"--autostart"}, {}, extra}, &error)) << error;
    }

    // Starts a capture in `mode` and drags out `rect` (root pixels) on the monitor.
    void captureRegion(const std::string& mode, const QRect& rect) {
        ASSERT_NO_FATAL_FAILURE(openCapture(mode));
        drag(rect.topLeft(), rect.topLeft() + QPoint(rect.width(), rect.height()));
    }

    void TearDown() override {
        notifications_.reset();
        DesktopTest::TearDown();
    }

    std::unique_ptr<Process> notifications_;
};

// Copy-image mode on every monitor: the clipboard holds exactly that monitor's pixels at its
// full resolution, says 72 dpi times the scale, and offers nothing but image/png.
TEST_P(OutcomeTest, CopyImageModeClipboardHoldsTheMonitorsExactPixels) {
    ASSERT_NO_FATAL_FAILURE(startKarvo());
    std::string previous;
    for (const ExpectedMonitor& m : monitors()) {
        SCOPED_TRACE("monitor " + m.name);
        const QRect region = regionOn(m, QSize(240, 160) * m.scale);
        const QImage expected = x().grab(region);
        ASSERT_NO_FATAL_FAILURE(captureRegion("image", region));
        ASSERT_TRUE(waitForNoOverlay());
        // The copy of this capture: it reaches the clipboard after the overlays are gone, so
        // the last monitor's may still be there for a moment.
        const auto png = waitForClipboard("image/png", previous);
        ASSERT_TRUE(png) << "nothing new copied";
        previous = *png;
        const QImage pasted = QImage::fromData(QByteArray::fromStdString(*png), "PNG")
                                  .convertToFormat(QImage::Format_RGB32);
        // Points times the scale: the monitor's full pixel resolution.
        EXPECT_EQ(pasted.size(), QSize(240, 160) * m.scale);
        const ImageDiff diff = compareRgb(expected, pasted);
        EXPECT_EQ(diff.differing, 0) << diff.describe();
        EXPECT_NEAR(pngDpi(*png), 72.0 * m.scale, 0.05);

        std::set<std::string> offered;
        for (const auto& target : lines(xclip("TARGETS").out))
            offered.insert(target);
        for (const char* protocol : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"})
            offered.erase(protocol);
        EXPECT_EQ(offered, std::set<std::string>{"image/png"});
        // Pasting again gives the same bytes.
        EXPECT_EQ(xclip("image/png").out, *png);
    }
    const std::string out = karvo().instanceOut();
    EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
}

// A whole desktop at scale 2 through QT_SCALE_FACTOR.
using ScaledOutcomeTest = OutcomeTest;

TEST_P(ScaledOutcomeTest, CopyImageAtAScaleFactorOfTwoKeepsEveryPixel) {
    ASSERT_NO_FATAL_FAILURE(startKarvo({{"QT_SCALE_FACTOR", "2"}}));
    const ExpectedMonitor& m = monitors().front();
    const QRect region = regionOn({m.name, m.rect, 2}, QSize(300, 200));
    const QImage expected = x().grab(region);
    ASSERT_NO_FATAL_FAILURE(captureRegion("image", region));
    const auto png = waitForClipboard("image/png", "");
    ASSERT_TRUE(png) << "nothing copied";
    const QImage pasted = QImage::fromData(QByteArray::fromStdString(*png), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pasted.size(), QSize(300, 200));
    const ImageDiff diff = compareRgb(expected, pasted);
    EXPECT_EQ(diff.differing, 0) << diff.describe();
    EXPECT_NEAR(pngDpi(*png), 144.0, 0.05);
}

TEST_P(OutcomeTest, SavesNeverReplaceAFileAndTheNotificationRevealsEachOne) {
    const std::string folder = desktopDir() + "/shots";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Files of the coming seconds exist already: every save must pick a name of its own.
    const QDateTime now = QDateTime::currentDateTime();
    std::set<std::string> theirs;
    for (int s = -1; s < 30; ++s) {
        const std::string name =
            "Karvo " +
            now.addSecs(s).toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")).toStdString() +
            ".png";
        ASSERT_TRUE(writeFile((std::filesystem::path(folder) / name).string(), "theirs"));
        theirs.insert(name);
    }
    storeSaveFolder(folder);
    ASSERT_NO_FATAL_FAILURE(startNotificationServer("SHOW_IN_FINDER"));
    ASSERT_NO_FATAL_FAILURE(startKarvo());

    const ExpectedMonitor& m = monitors().back();
    const QRect region = regionOn(m, QSize(200, 120) * m.scale);
    const QImage expected = x().grab(region);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("save " + std::to_string(round + 1));
        ASSERT_NO_FATAL_FAILURE(captureRegion("normal", region));
        ASSERT_TRUE(pressKey("ctrl+s"));
        ASSERT_TRUE(waitForNoOverlay());
    }
    std::set<std::string> ours;
    ASSERT_TRUE(waitUntil(
        [&] {
            ours.clear();
            for (const auto& name : filesIn(folder))
                if (!theirs.count(name) && name.rfind("Karvo ", 0) == 0)
                    ours.insert(name);
            return ours.size() == 2;
        },
        30s, 50ms))
        << ours.size() << " new files";
    for (const auto& name : theirs)
        EXPECT_EQ(readFile((std::filesystem::path(folder) / name).string()), "theirs")
            << name << " was replaced";
    for (const auto& name : ours) {
        SCOPED_TRACE(name);
        // " (2)", or " (3)" when both saves fell into the same second.
        EXPECT_TRUE(name.size() > 8 && (name.ends_with(" (2).png") || name.ends_with(" (3).png")));
        const QImage saved =
            QImage(QString::fromStdString((std::filesystem::path(folder) / name).string()))
                .convertToFormat(QImage::Format_RGB32);
        const ImageDiff diff = compareRgb(expected, saved);
        EXPECT_EQ(diff.differing, 0) << diff.describe();
    }
    // Nothing half-written is left beside them.
    for (const auto& name : filesIn(folder))
        EXPECT_NE(name[0], '.') << name;

    // One notification per file, and choosing "Show" asks the file manager for that file.
    std::vector<std::string> notified, revealed;
    ASSERT_TRUE(waitUntil(
        [&] {
            notified.clear();
            revealed.clear();
            for (const auto& line : lines(notificationLog())) {
                const auto f = fields(line);
                (f[0] == "notify" ? notified : revealed).push_back(line);
            }
            return notified.size() == 2 && revealed.size() == 2;
        },
        30s, 50ms))
        << notificationLog();
    std::set<std::string> bodies, uris;
    for (const auto& line : notified) {
        const auto f = fields(line);
        ASSERT_GE(f.size(), 9u) << line;
        EXPECT_EQ(f[2], "Karvo");
        EXPECT_EQ(f[3], "Screenshot Saved");
        bodies.insert(f[4]);
        EXPECT_NE(f[5].find("SHOW_IN_FINDER,Show"), std::string::npos) << f[5];
        EXPECT_EQ(f[7], "app.karvo.Karvo");
        EXPECT_EQ(f[8], "app.karvo.Karvo"); // app_icon: the themed application icon
    }
    EXPECT_EQ(bodies, ours);
    for (const auto& line : revealed) {
        const auto f = fields(line);
        ASSERT_GE(f.size(), 3u) << line;
        uris.insert(f[1]);
        EXPECT_EQ(f[2], "e2e-token");
    }
    std::set<std::string> expectedUris;
    for (const auto& name : ours)
        expectedUris.insert(
            QUrl::fromLocalFile(
                QString::fromStdString((std::filesystem::path(folder) / name).string()))
                .toString(QUrl::FullyEncoded)
                .toStdString());
    EXPECT_EQ(uris, expectedUris);
}

// The previous copy's preview window and toast were in the next capture's picture, the
// preview at the corner it keeps for 20 s.
TEST_P(OutcomeTest, TheLastCopysPreviewAndToastAreNotInTheNextCapture) {
    const QRect window = patternRect();
    // Blanked in both pictures: a window manager repaints its frame as the focus moves.
    const auto withoutWindow = [&](QImage image, const QRect& monitor) {
        image = image.convertToFormat(QImage::Format_RGB32);
        QPainter(&image).fillRect(window.adjusted(-40, -40, 40, 40).translated(-monitor.topLeft()),
                                  Qt::black);
        return image;
    };
    std::vector<QImage> before;
    for (const ExpectedMonitor& m : monitors())
        before.push_back(withoutWindow(x().grab(m.rect), m.rect));
    ASSERT_NO_FATAL_FAILURE(startKarvo());
    const ExpectedMonitor& m = monitors().back();
    ASSERT_NO_FATAL_FAILURE(captureRegion("image", regionOn(m, QSize(240, 160) * m.scale)));
    ASSERT_TRUE(waitForNoOverlay());
    ASSERT_TRUE(waitUntil(
        [&] {
            return findClientWindow([](const std::string& n) { return n == "Karvo Preview"; })
                .has_value();
        },
        30s))
        << "no preview after the copy: " << describeWindows();

    // The next capture at once, the toast still fading and the preview in its corner.
    const RunResult request = karvo().run({"capture"});
    ASSERT_EQ(request.exitCode, 0) << request.err;
    for (size_t i = 0; i < monitors().size(); ++i) {
        const ExpectedMonitor& shown = monitors()[i];
        SCOPED_TRACE("monitor " + shown.name);
        const QImage frozen = karvo().waitForDump(shown.name);
        ASSERT_FALSE(frozen.isNull()) << "no frozen image of " << shown.name;
        const ImageDiff diff = compareRgb(before[i], withoutWindow(frozen, shown.rect));
        EXPECT_EQ(diff.differing, 0)
            << "a window of Karvo's is in the picture: " << diff.describe();
    }
    ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size());
    ASSERT_NO_FATAL_FAILURE(cancelCapture());
}

TEST_P(OutcomeTest, WithNoFolderChosenTheSaveGoesToScreenshotsInPicturesMadeForIt) {
    // A fresh home: neither Pictures nor its Screenshots folder exists yet.
    const std::filesystem::path shots =
        std::filesystem::path(desktop().home()) / "Pictures" / "Screenshots";
    ASSERT_FALSE(std::filesystem::exists(shots.parent_path()));
    ASSERT_NO_FATAL_FAILURE(startNotificationServer(""));
    ASSERT_NO_FATAL_FAILURE(startKarvo());

    const ExpectedMonitor& m = monitors().front();
    ASSERT_NO_FATAL_FAILURE(captureRegion("normal", regionOn(m, QSize(100, 80) * m.scale)));
    ASSERT_TRUE(pressKey("ctrl+s"));
    std::vector<std::string> saved;
    ASSERT_TRUE(waitUntil(
        [&] {
            saved.clear();
            if (!std::filesystem::is_directory(shots))
                return false;
            for (const auto& name : filesIn(shots.string()))
                if (name.rfind("Karvo ", 0) == 0 && name.ends_with(".png"))
                    saved.push_back(name);
            return saved.size() == 1;
        },
        30s, 50ms))
        << karvo().instanceOut();
    EXPECT_TRUE(waitForNoOverlay());
}

TEST_P(OutcomeTest, UnwritableFolderFailsTheSaveAndPostsNothing) {
    // A file where the folder should be: no user, root included, can write into it.
    const std::string notAFolder = desktopDir() + "/not-a-folder";
    ASSERT_TRUE(writeFile(notAFolder, "x"));
    storeSaveFolder(notAFolder);
    ASSERT_NO_FATAL_FAILURE(startNotificationServer(""));
    ASSERT_NO_FATAL_FAILURE(startKarvo());

    const ExpectedMonitor& m = monitors().front();
    ASSERT_NO_FATAL_FAILURE(captureRegion("normal", regionOn(m, QSize(100, 80) * m.scale)));
    ASSERT_TRUE(pressKey("ctrl+s"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return karvo().instanceOut().find("Failed to save image: Not a directory") !=
                   std::string::npos;
        },
        30s, 50ms))
        << karvo().instanceOut();
    usleep(300 * 1000);
    EXPECT_EQ(notificationLog(), "");
    EXPECT_TRUE(waitForNoOverlay());
}

INSTANTIATE_TEST_SUITE_P(Desktops, OutcomeTest, ::testing::ValuesIn(allDesktops()), desktopName);
INSTANTIATE_TEST_SUITE_P(Desktops, ScaledOutcomeTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, false}),
                         desktopName);

} // namespace
} // namespace karvo::e2e
