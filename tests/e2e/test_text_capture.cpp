// SPDX-License-Identifier: GPL-3.0-or-later
// Text on a real X server: copy-text mode puts the words of a window on the clipboard, and
// the editor lays them out as boxes that a drag picks in reading order.

#include "harness/DesktopTest.h"

#include <QColor>

#include <map>
#include <sstream>

namespace karvo::e2e {
namespace {

struct ShownText {
    std::unique_ptr<Process> process;
    QRect rect;                                        // root pixels
    std::vector<std::pair<std::string, QPoint>> words; // in the order drawn
};

class TextCaptureTest : public DesktopTest {
protected:
    // The lines in a window of their own at `at` (root pixels), drawn at the monitor's scale.
    void showText(QPoint at, int scale, const std::vector<std::string>& lines, ShownText* shown) {
        std::vector<std::string> argv = {KARVO_E2E_TEXT_WINDOW,  "--at",    std::to_string(at.x()),
                                         std::to_string(at.y()), "--scale", std::to_string(scale)};
        argv.insert(argv.end(), lines.begin(), lines.end());
        std::string error;
        shown->process = Process::start(
            {argv, desktop().environment(), {}, {desktop().dir() + "/text_window.err"}, 1}, &error);
        ASSERT_TRUE(shown->process) << error;
        for (;;) {
            const auto line = shown->process->readLine(30s);
            ASSERT_TRUE(line) << readFile(desktop().dir() + "/text_window.err");
            if (*line == "ready")
                break;
            std::istringstream s(*line);
            std::string tag;
            s >> tag;
            if (tag == "window") {
                int x = 0, y = 0, w = 0, h = 0;
                s >> x >> y >> w >> h;
                shown->rect = QRect(x, y, w, h);
                continue;
            }
            std::string word;
            int x = 0, y = 0;
            s >> word >> x >> y;
            shown->words.emplace_back(word, QPoint(x, y));
        }
    }

    // The clipboard's text once it equals `expected` in both forms, or what it held last.
    void expectClipboardText(const std::string& expected) {
        RunResult text;
        waitUntil(
            [&] {
                text = xclip("text/plain;charset=utf-8");
                return text.exitCode == 0 && text.out == expected;
            },
            60s, 100ms);
        EXPECT_EQ(text.out, expected) << text.err << karvo().instanceOut();
        EXPECT_EQ(xclip("UTF8_STRING").out, expected);
    }
};

// Copy-text mode on every monitor, the scale-2 one included.
TEST_P(TextCaptureTest, CopyTextModePutsTheShownLinesOnTheClipboard) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    for (const ExpectedMonitor& m : monitors()) {
        SCOPED_TRACE("monitor " + m.name);
        ShownText shown;
        ASSERT_NO_FATAL_FAILURE(showText(m.rect.topLeft() + QPoint(60, 80) * m.scale, m.scale,
                                         {"Recognized on the desktop", "copied as two lines"},
                                         &shown));
        ASSERT_NO_FATAL_FAILURE(openCapture("text"));
        const int margin = 10 * m.scale;
        ASSERT_NO_FATAL_FAILURE(drag(shown.rect.topLeft() - QPoint(margin, margin),
                                     shown.rect.bottomRight() + QPoint(margin, margin)));
        expectClipboardText("Recognized on the desktop\ncopied as two lines");
        ASSERT_TRUE(waitForNoOverlay());
    }
}

// Normal mode: faint blue boxes appear on the words; a drag from the second word of the
// first line to the second word of the second line picks that run; Ctrl+C copies it.
TEST_P(TextCaptureTest, NormalModeBoxesTheWordsAndADragPicksARunToCopy) {
    std::string error;
    ASSERT_TRUE(karvo().startInstance(&error)) << error;
    const ExpectedMonitor& m = monitors().front();
    ShownText shown;
    ASSERT_NO_FATAL_FAILURE(showText(m.rect.topLeft() + QPoint(80, 120), 1,
                                     {"alpha beta gamma delta", "epsilon zeta theta"}, &shown));
    ASSERT_EQ(shown.words.size(), 7u);
    ASSERT_NO_FATAL_FAILURE(openCapture("normal"));
    ASSERT_NO_FATAL_FAILURE(
        drag(shown.rect.topLeft() - QPoint(40, 40), shown.rect.bottomRight() + QPoint(40, 40)));
    // The boxes: the white page under a word's centre turns faintly blue.
    const QPoint beta = shown.words[1].second;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QColor c = x().grab(QRect(beta, QSize(1, 1))).pixelColor(0, 0);
            return c.blue() > c.red() + 10;
        },
        60s, 100ms))
        << karvo().instanceOut();
    ASSERT_NO_FATAL_FAILURE(drag(beta, shown.words[5].second));
    ASSERT_TRUE(pressKey("ctrl+c"));
    expectClipboardText("beta gamma delta\nepsilon zeta");
    ASSERT_TRUE(waitForNoOverlay());
}

INSTANTIATE_TEST_SUITE_P(Desktops, TextCaptureTest,
                         ::testing::Values(DesktopConfig{DesktopConfig::Server::xvfb, true},
                                           DesktopConfig{DesktopConfig::Server::xorgDummy, false}),
                         desktopName);

} // namespace
} // namespace karvo::e2e
