// SPDX-License-Identifier: GPL-3.0-or-later
// The permission panel under a real window manager: a dialog sized to its content that offers
// neither minimise nor maximise, with its picture kept for a person to look at (written to
// KARVO_E2E_PERMISSION_SHOT_DIR).

#include "harness/DesktopTest.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <string>

namespace karvo::e2e {
namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t motifHasFunctions = 1, motifHasDecorations = 2;
constexpr std::uint32_t motifAllFunctions = 1, motifMinimize = 8, motifMaximize = 16,
                        motifClose = 32;
constexpr std::uint32_t motifAllDecorations = 1, motifMinimizeButton = 32, motifMaximizeButton = 64;

class PermissionWindowTest : public DesktopTest {
protected:
    bool has(const std::vector<std::uint32_t>& atoms, const char* name) {
        return std::find(atoms.begin(), atoms.end(), x().atom(name)) != atoms.end();
    }
};

TEST_P(PermissionWindowTest, ADialogOfItsContentsSizeOfferingNeitherMinimiseNorMaximise) {
    std::string error;
    auto panel = Process::start({{KARVO_E2E_PERMISSION_WINDOW},
                                 desktop().environment(),
                                 {},
                                 {desktop().dir() + "/permission_window.err"},
                                 1},
                                &error);
    ASSERT_TRUE(panel) << error;
    xcb_window_t window = 0;
    for (;;) {
        const auto line = panel->readLine(30s);
        ASSERT_TRUE(line) << readFile(desktop().dir() + "/permission_window.err");
        if (*line == "ready")
            break;
        if (line->rfind("window ", 0) == 0)
            window = static_cast<xcb_window_t>(std::stoul(line->substr(7)));
    }
    ASSERT_NE(window, 0u);

    // What the panel asks for.
    EXPECT_TRUE(
        has(x().valuesProperty(window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"));
    const auto motif = x().valuesProperty(window, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 2u) << "no _MOTIF_WM_HINTS";
    EXPECT_TRUE(motif[0] & motifHasFunctions);
    EXPECT_FALSE(motif[1] & motifAllFunctions) << "all functions but the listed ones";
    EXPECT_FALSE(motif[1] & motifMinimize);
    EXPECT_FALSE(motif[1] & motifMaximize);
    EXPECT_TRUE(motif[1] & motifClose);
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[0] & motifHasDecorations);
    EXPECT_FALSE(motif[2] & (motifAllDecorations | motifMinimizeButton | motifMaximizeButton));
    // WM_NORMAL_HINTS: flags, 4 obsolete fields, min width and height, max width and height.
    const auto sizes = x().valuesProperty(window, "WM_NORMAL_HINTS");
    ASSERT_GE(sizes.size(), 9u);
    EXPECT_EQ(sizes[5], sizes[7]) << "a fixed width";
    EXPECT_EQ(sizes[6], sizes[8]) << "a fixed height";

    // What the window manager offers once it manages the panel.
    std::vector<std::uint32_t> allowed;
    ASSERT_TRUE(waitUntil(
        [&] {
            allowed = x().valuesProperty(window, "_NET_WM_ALLOWED_ACTIONS");
            return !allowed.empty();
        },
        30s))
        << describeWindows();
    EXPECT_TRUE(has(allowed, "_NET_WM_ACTION_CLOSE"));
    EXPECT_TRUE(has(allowed, "_NET_WM_ACTION_MOVE"));
    // Minimise stays: openbox keeps it for every dialog whatever the Motif hints say, and it
    // draws a maximise button beside it whose action it does not offer.
    EXPECT_FALSE(has(allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(has(allowed, "_NET_WM_ACTION_MAXIMIZE_VERT"));
    EXPECT_FALSE(has(allowed, "_NET_WM_ACTION_RESIZE"));

    // The panel with its frame, as a person sees it.
    const auto client = x().rootGeometry(window);
    ASSERT_TRUE(client);
    const QRect around = client->adjusted(-12, -40, 12, 12) & monitors().front().rect;
    const QImage picture = settledGrab(around);
    ASSERT_FALSE(picture.isNull());
    ASSERT_NO_FATAL_FAILURE(
        savePicture(picture, KARVO_E2E_PERMISSION_SHOT_DIR, "permission-window.png"));
}

INSTANTIATE_TEST_SUITE_P(Desktops, PermissionWindowTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, true}),
                         desktopName);

} // namespace
} // namespace karvo::e2e
