// SPDX-License-Identifier: GPL-3.0-or-later
// Global shortcuts on real X servers: recorded in the settings file, pressed and released with
// xdotool (XTEST), observed through the instance's trace lines and the overlays it maps.
#include "harness/DesktopTest.h"

#include <QByteArray>
#include <QImage>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace karvo::e2e {
namespace {

// The stored form, as the settings window records it.
const char* const ctrlShiftA = R"({"carbonKeyCode":0,"carbonModifiers":768})";
const char* const ctrlAltT = R"({"carbonKeyCode":17,"carbonModifiers":2304})";
const char* const superF5 = R"({"carbonKeyCode":96,"carbonModifiers":4096})";
const char* const ctrlAltC = R"({"carbonKeyCode":8,"carbonModifiers":2304})";

class ShortcutTest : public TracedDesktopTest {
protected:
    QString settingsFile() const {
        return QString::fromStdString(const_cast<ShortcutTest*>(this)->desktop().home() +
                                      "/.config/app.karvo.Karvo.conf");
    }
    void record(const char* name, const char* json) {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue(QStringLiteral("GlobalShortcuts_") + QLatin1String(name),
                   QString::fromUtf8(json));
    }
    void clear(const char* name) {
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.remove(QStringLiteral("GlobalShortcuts_") + QLatin1String(name));
    }

    // Trace lines of the instance that start with this text.
    int traced(const std::string& line) {
        const std::string err = karvo().instanceErr();
        int n = 0;
        for (size_t at = 0; (at = err.find("karvo-trace: " + line, at)) != std::string::npos; ++at)
            ++n;
        return n;
    }
    bool waitTraced(const std::string& line, int count = 1) {
        return waitUntil([&] { return traced(line) >= count; }, 30s, 10ms);
    }

    // Presses and releases the combination, as a user does; nothing happens in between.
    bool tap(const std::string& keys) {
        return xdotool({"keydown", keys}) && xdotool({"keyup", keys});
    }

    // One capture was started in that mode: its overlay is there; Escape ends it.
    void expectOneCapture(const std::string& mode, int before) {
        ASSERT_TRUE(waitTraced("shortcut-capture " + mode, before + 1))
            << "no capture in mode " << mode << "\n"
            << karvo().instanceErr();
        ASSERT_EQ(waitForOverlays(1).size(), 1u) << describeWindows();
        ASSERT_NO_FATAL_FAILURE(cancelCapture());
        EXPECT_EQ(traced("shortcut-capture " + mode), before + 1);
    }
};

TEST_P(ShortcutTest, ReleasingARecordedCombinationStartsOneCaptureInItsMode) {
    record("captureScreenshot", superF5);
    record("captureImage", ctrlShiftA);
    record("captureText", ctrlAltT);
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_TRUE(waitTraced("hotkey-grabbed", 3)) << karvo().instanceErr();

    // The press alone does nothing: the capture starts on the release.
    ASSERT_TRUE(xdotool({"keydown", "ctrl+shift+a"}));
    ASSERT_TRUE(waitTraced("hotkey-press"));
    EXPECT_EQ(traced("shortcut-capture"), 0);
    ASSERT_TRUE(xdotool({"keyup", "ctrl+shift+a"}));
    expectOneCapture("image", 0);

    ASSERT_TRUE(tap("super+F5"));
    expectOneCapture("normal", 0);

    // With Num Lock on the combination is the same one.
    ASSERT_TRUE(pressKey("Num_Lock"));
    ASSERT_TRUE(tap("ctrl+alt+t"));
    expectOneCapture("text", 0);
    ASSERT_TRUE(pressKey("Num_Lock"));

    // Other modifiers make another combination, which stays with the focused window.
    ASSERT_TRUE(tap("ctrl+shift+alt+a"));
    ASSERT_TRUE(tap("ctrl+shift+a"));
    expectOneCapture("image", 1);
    EXPECT_EQ(traced("shortcut-capture"), 4);
}

TEST_P(ShortcutTest, HoldingTheCombinationStartsNothingUntilItsRelease) {
    record("captureImage", ctrlShiftA);
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_TRUE(waitTraced("hotkey-grabbed")) << karvo().instanceErr();
    // Fast auto-repeat, so that holding repeats the key within the test's patience.
    ASSERT_EQ(runCommand({"xset", "r", "on", "r", "rate", "100", "50"}, desktop().environment(),
                         desktop().dir())
                  .exitCode,
              0);

    ASSERT_TRUE(xdotool({"keydown", "ctrl+shift+a"}));
    ASSERT_TRUE(waitTraced("hotkey-press", 5)) << "the server does not repeat the held key\n"
                                               << karvo().instanceErr();
    EXPECT_EQ(traced("hotkey-release"), 0) << "a repeat reached the instance as a release";
    EXPECT_EQ(traced("shortcut-capture"), 0);
    ASSERT_TRUE(xdotool({"keyup", "ctrl+shift+a"}));
    expectOneCapture("image", 0);
    EXPECT_EQ(traced("hotkey-release"), 1);
}

TEST_P(ShortcutTest, ACombinationAnotherClientHoldsIsReportedTaken) {
    // The test's own client holds Ctrl+Shift+A (evdev 30 = X key code 38) first.
    xcb_connection_t* c = x().connection();
    xcb_generic_error_t* grabError = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, x().root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, 38,
                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(grabError, nullptr);
    record("captureImage", ctrlShiftA);
    record("captureText", ctrlAltT);
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_TRUE(waitTraced("shortcut-taken captureImage")) << karvo().instanceErr();
    // The other name is not affected.
    ASSERT_TRUE(waitTraced("hotkey-grabbed"));
    ASSERT_TRUE(tap("ctrl+alt+t"));
    expectOneCapture("text", 0);
    EXPECT_EQ(traced("shortcut-taken"), 1);
}

TEST_P(ShortcutTest, RecordingAndClearingTakeEffectWithoutARestart) {
    record("captureText", ctrlAltT);
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_TRUE(waitTraced("hotkey-grabbed")) << karvo().instanceErr();

    record("captureImage", ctrlShiftA);
    ASSERT_TRUE(waitTraced("shortcut-changed captureImage")) << karvo().instanceErr();
    ASSERT_TRUE(tap("ctrl+shift+a"));
    expectOneCapture("image", 0);

    clear("captureImage");
    ASSERT_TRUE(waitTraced("shortcut-changed captureImage", 2)) << karvo().instanceErr();
    ASSERT_TRUE(tap("ctrl+shift+a"));
    // Key events arrive in order: once the text capture shows, the image keys were handled.
    ASSERT_TRUE(tap("ctrl+alt+t"));
    expectOneCapture("text", 0);
    EXPECT_EQ(traced("shortcut-capture image"), 1) << "the cleared combination still captures";
}

// The capture holds the keyboard, so the shortcuts' own grabs stay quiet; their presses reach
// the editor, which must leave them alone: Capture Image's Ctrl+Shift+A picks no arrow tool
// (the drag after it draws nothing), Capture Text's Ctrl+Alt+C neither copies nor ends the
// capture. The copy made with Return then holds the frozen screen alone.
TEST_P(ShortcutTest, ARecordedCombinationDoesNothingDuringACapture) {
    record("captureImage", ctrlShiftA);
    record("captureText", ctrlAltC);
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_TRUE(waitTraced("hotkey-grabbed", 2)) << karvo().instanceErr();
    const ExpectedMonitor& m = monitors().front();
    const int s = m.scale;
    const QRect region = regionOn(m, QSize(300, 200) * s);
    const auto at = [&](int x, int y) { return region.topLeft() + QPoint(x, y) * s; };
    const QImage expected = x().grab(region).convertToFormat(QImage::Format_RGB32);

    ASSERT_NO_FATAL_FAILURE(openCapture());
    ASSERT_NO_FATAL_FAILURE(drag(region.topLeft(), region.topLeft() + QPoint(300, 200) * s));
    ASSERT_TRUE(tap("ctrl+shift+a"));
    ASSERT_NO_FATAL_FAILURE(drag(at(40, 40), at(260, 160)));
    ASSERT_TRUE(tap("ctrl+alt+c"));
    // Key and pointer events reach the overlay in order: Return comes after both.
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitForNoOverlay());

    const auto png = waitForClipboard("image/png", "");
    ASSERT_TRUE(png) << "nothing copied";
    const QImage pasted = QImage::fromData(QByteArray::fromStdString(*png), "PNG")
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(pasted.size(), expected.size());
    const ImageDiff diff = compareRgb(expected, pasted);
    EXPECT_EQ(diff.differing, 0) << "an arrow was drawn, or the copy came from Ctrl+Alt+C: "
                                 << diff.describe();
    EXPECT_EQ(traced("shortcut-capture"), 0) << "a shortcut started a capture";
}

TEST_P(ShortcutTest, ABareKeyIsNotGrabbedAndOfTwoNamesOnOneCombinationTheFirstHoldsIt) {
    record("captureScreenshot", R"({"carbonKeyCode":0,"carbonModifiers":0})");
    record("captureImage", ctrlAltT);
    record("captureText", ctrlAltT);
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    ASSERT_TRUE(waitTraced("hotkey-grabbed")) << karvo().instanceErr();
    // The bare a (X key code 38) is free: this client can grab it, so typing a still reaches
    // whoever has the focus.
    xcb_connection_t* c = x().connection();
    xcb_generic_error_t* grabError = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, x().root(), 0, 38, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(grabError, nullptr) << "Karvo grabbed the bare a";
    std::free(grabError);
    xcb_ungrab_key(c, 38, x().root(), 0);
    xcb_flush(c);
    ASSERT_TRUE(tap("ctrl+alt+t"));
    expectOneCapture("image", 0);
    EXPECT_EQ(traced("shortcut-capture"), 1) << "two captures on one combination";
    EXPECT_EQ(traced("hotkey-grabbed"), 1);
    const std::string out = karvo().instanceOut();
    EXPECT_NE(out.find("Ignoring the shortcut of Start Capture in the settings file: without Ctrl"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Ignoring the shortcut Ctrl+Alt+T of Capture Text in the settings file: "
                       "Capture Image uses it"),
              std::string::npos)
        << out;
}

INSTANTIATE_TEST_SUITE_P(Desktops, ShortcutTest, ::testing::ValuesIn(xvfbDesktops()), desktopName);

} // namespace
} // namespace karvo::e2e
