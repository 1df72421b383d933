// SPDX-License-Identifier: GPL-3.0-or-later
// The capture preview on a real X server: after an image copy the preview window shows at the
// lower right; dragged onto a drop target (a Qt window of the tests) it delivers the PNG file,
// whose pixels are the copy's; the file goes 2 s later; a click opens the menu. Pictures of
// the preview and of its menu are kept in the build tree (KARVO_E2E_PREVIEW_SHOT_DIR) for a
// person to look at.
#include "harness/DesktopTest.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace karvo::e2e {
namespace {

class PreviewTest : public DesktopTest {
protected:
    std::optional<WindowInfo> previewWindow() {
        for (const WindowInfo& w : x().topLevels())
            if (w.viewable && w.name == "Karvo Preview")
                return w;
        // Managed: the client inside the window manager's frame.
        for (const WindowInfo& top : x().topLevels()) {
            if (!top.viewable)
                continue;
            xcb_connection_t* c = x().connection();
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top.id), nullptr);
            if (!tree)
                continue;
            std::optional<WindowInfo> found;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
                if (x().stringProperty(children[i], "WM_NAME") == "Karvo Preview")
                    found = x().info(children[i]);
            std::free(tree);
            if (found)
                return found;
        }
        return std::nullopt;
    }

    // An image copy of `rect`, then its preview window.
    std::optional<WindowInfo> copyAndPreview(const QRect& rect) {
        EXPECT_EQ(karvo().run({"capture", "--mode", "image"}).exitCode, 0);
        EXPECT_EQ(waitForOverlays(monitors().size()).size(), monitors().size());
        drag(rect.topLeft(), rect.bottomRight() + QPoint(1, 1), 4);
        EXPECT_TRUE(waitForNoOverlay());
        std::optional<WindowInfo> preview;
        waitUntil([&] { return (preview = previewWindow()).has_value(); }, 30s);
        return preview;
    }

    std::string dragFolder() { return desktop().runtimeDir() + "/app.karvo.Karvo"; }

    // The pixels of `rect` once they stand still, written as a PNG.
    void saveShot(const QRect& rect, const char* name) {
        const QImage settled = settledGrab(rect);
        ASSERT_FALSE(settled.isNull()) << "the screen never stood still";
        ASSERT_NO_FATAL_FAILURE(
            savePicture(settled, KARVO_E2E_PREVIEW_SHOT_DIR, GetParam().label() + "-" + name));
    }
};

TEST_P(PreviewTest, DraggingThePreviewOntoATargetDropsThePngFile) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const QRect screen = monitors().front().rect;
    const QRect targetRect(screen.x() + 40, screen.y() + screen.height() - 360, 400, 300);
    const std::string out = desktop().dir() + "/dropped";
    mkdir(out.c_str(), 0700);
    const std::string log = desktop().dir() + "/drops.log";
    auto target = Process::start(
        {{KARVO_E2E_DROP_TARGET, "--out", out, "--log", log, "--rect",
          std::to_string(targetRect.x()) + "," + std::to_string(targetRect.y()) + "," +
              std::to_string(targetRect.width()) + "," + std::to_string(targetRect.height())},
         desktop().environment(),
         {},
         {desktop().dir() + "/target.err"},
         1},
        &error);
    ASSERT_TRUE(target) << error;
    ASSERT_EQ(target->readLine(30s), std::optional<std::string>("ready"))
        << readFile(desktop().dir() + "/target.err");

    const QRect region(screen.x() + 500, screen.y() + 150, 300, 200);
    const std::optional<WindowInfo> preview = copyAndPreview(region);
    ASSERT_TRUE(preview) << describeWindows();
    // At the lower right of the monitor, 200 points on its longest side.
    EXPECT_EQ(preview->rootGeometry.width(), 200);
    EXPECT_EQ(preview->rootGeometry.height(), 133);
    EXPECT_GT(preview->rootGeometry.center().x(), screen.center().x());
    EXPECT_GT(preview->rootGeometry.center().y(), screen.center().y());

    const auto png = waitForClipboard("image/png", "");
    ASSERT_TRUE(png) << "nothing copied";
    const QImage copied = QImage::fromData(QByteArray::fromStdString(*png), "PNG");

    // Neither in a taskbar nor a pager, on every desktop: as the window manager keeps it
    // (openbox), or as asked before the map (no window manager).
    const xcb_window_t client = preview->id;
    const std::vector<std::uint32_t> states = x().valuesProperty(client, "_NET_WM_STATE");
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_NE(std::find(states.begin(), states.end(), x().atom(state)), states.end()) << state;
    EXPECT_EQ(x().valuesProperty(client, "_NET_WM_DESKTOP"),
              std::vector<std::uint32_t>{0xFFFFFFFFu});

    // Released only once the target has taken the drag over it: a release before its answer
    // reaches the source ends the drag without a drop. A drag that starts late has missed
    // the motions so far; each further one tells the target where it is.
    const QPoint from = preview->rootGeometry.center();
    ASSERT_TRUE(movePointer(from));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(movePointer(from + (targetRect.center() - from) * i / 4));
    bool over = false;
    for (int attempt = 0; attempt < 30 && !over; ++attempt) {
        over = target->readLine(1s) == std::optional<std::string>("over");
        if (!over) {
            ASSERT_TRUE(movePointer(targetRect.center() + QPoint(attempt % 2 ? 0 : 1, 0)));
        }
    }
    ASSERT_TRUE(over) << "the target never took the drag\n"
                      << readFile(desktop().dir() + "/target.err") << describeWindows();
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(waitUntil([&] { return !readFile(log).empty(); }, 30s))
        << "nothing dropped\n"
        << readFile(desktop().dir() + "/target.err") << describeWindows();
    const std::string dropLine = readFile(log);
    EXPECT_NE(dropLine.find("text/uri-list"), std::string::npos) << dropLine;
    EXPECT_NE(dropLine.find("image/png"), std::string::npos) << dropLine;
    const std::string copy = out + "/";
    const size_t at = dropLine.find(copy);
    ASSERT_NE(at, std::string::npos) << dropLine;
    const std::string copyPath = dropLine.substr(at, dropLine.find(" types=") - at);
    EXPECT_NE(copyPath.find("/Screenshot "), std::string::npos) << copyPath;
    const QImage dropped(QString::fromStdString(copyPath));
    ASSERT_FALSE(dropped.isNull()) << copyPath;
    const ImageDiff diff = compareRgb(copied.convertToFormat(QImage::Format_RGB32),
                                      dropped.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(diff.sameSize && diff.differing == 0) << diff.describe();
    // The very bytes of the paste: the same encoder, the same resolution.
    EXPECT_TRUE(readFile(copyPath) == *png) << "the dropped file is not the pasted PNG";

    // Accepted: the preview is gone at once; the drag file 2 s later; the folder is private.
    EXPECT_TRUE(waitUntil([&] { return !previewWindow(); }, 30s)) << describeWindows();
    struct stat st {};
    ASSERT_EQ(lstat(dragFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string original = dragFolder() + copyPath.substr(copyPath.rfind('/'));
    EXPECT_TRUE(waitUntil([&] { return !fileExists(original); }, 30s)) << original;
}

TEST_P(PreviewTest, AClickOnThePreviewOpensTheMenu) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const QRect screen = monitors().front().rect;
    const std::optional<WindowInfo> preview =
        copyAndPreview(QRect(screen.x() + 500, screen.y() + 150, 200, 300));
    ASSERT_TRUE(preview) << describeWindows();
    // The screen's lower right quarter, where the preview stands.
    const QRect corner(screen.center(), screen.bottomRight());
    ASSERT_NO_FATAL_FAILURE(saveShot(corner, "preview.png"));
    ASSERT_NO_FATAL_FAILURE(click(preview->rootGeometry.center()));
    // The menu: a popup of ours, near the preview.
    std::optional<QRect> menu;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const WindowInfo& w : x().topLevels())
                if (w.viewable && w.overrideRedirect && w.wmClass == "karvo,Karvo" &&
                    w.rootGeometry.height() > 100)
                    menu = w.rootGeometry;
            return menu.has_value();
        },
        30s))
        << describeWindows();
    EXPECT_TRUE(previewWindow()) << "a click keeps the preview";
    if (menu) {
        ASSERT_NO_FATAL_FAILURE(saveShot(corner.united(*menu) & screen, "preview-menu.png"));
    }
    ASSERT_TRUE(pressKey("Escape"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, PreviewTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, false},
                                           DesktopConfig{DesktopConfig::Server::xvfb, true}),
                         desktopName);

} // namespace
} // namespace karvo::e2e
