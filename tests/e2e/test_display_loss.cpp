// SPDX-License-Identifier: GPL-3.0-or-later
// The resident instance when its X server goes away, as at every logout: it ends with status 1
// on its own, never through a signal (a crash report at the next login).

#include "harness/DesktopTest.h"

namespace karvo::e2e {
namespace {

class DisplayLossTest : public DesktopTest {
protected:
    // Copies a region in image mode and waits until the clipboard offers it; the toast is
    // still on screen afterwards.
    void copyRegion(const ExpectedMonitor& m) {
        const RunResult request = karvo().run({"capture", "--mode", "image"});
        ASSERT_EQ(request.exitCode, 0) << request.err;
        ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size());
        ASSERT_FALSE(karvo().waitForDump(m.name).isNull());
        const QPoint from = m.rect.topLeft() + QPoint(40, 40) * m.scale;
        ASSERT_NO_FATAL_FAILURE(drag(from, from + QPoint(200, 120) * m.scale));
        ASSERT_TRUE(waitForNoOverlay());
        ASSERT_TRUE(waitForClipboard("image/png", "")) << "nothing copied";
    }
};

TEST_P(DisplayLossTest, AfterACopyTheInstanceEndsWithStatusOne) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(copyRegion(monitors().front()));
    desktop().stopServer();
    const auto status = karvo().instance()->wait(30s);
    ASSERT_TRUE(status) << "still running after its X server ended";
    EXPECT_EQ(*status, 1) << "128 + n is signal n\n" << karvo().instanceErr();
}

TEST_P(DisplayLossTest, DuringACaptureTheInstanceEndsWithStatusOne) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const RunResult request = karvo().run({"capture"});
    ASSERT_EQ(request.exitCode, 0) << request.err;
    ASSERT_EQ(waitForOverlays(monitors().size()).size(), monitors().size());
    desktop().stopServer();
    const auto status = karvo().instance()->wait(30s);
    ASSERT_TRUE(status) << "still running after its X server ended";
    EXPECT_EQ(*status, 1) << "128 + n is signal n\n" << karvo().instanceErr();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DisplayLossTest, ::testing::ValuesIn(allDesktops()),
                         desktopName);

} // namespace
} // namespace karvo::e2e
