// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "shortcuts/ShortcutCommands.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace karvo;
using Kind = Command::Kind;

namespace {

// Checks the ways a request becomes a Command: program arguments through parseCommandLine, a wire
// string through parseWireCommand, and received bytes cut to one line by requestLine.
// Command::wireForm ties the first two together, since what it writes must parse back to the same
// request. The commands offered for keyboard shortcuts go back through the argument parser as
// well, so a change to one that the other does not follow fails here. Each table entry pairs
// arguments, without the program name, with the kind they must give.
struct Row {
    std::vector<std::string> args;
    Kind kind;
    // Compared only for rows whose kind is capture; the other rows leave the default, which is
    // then not checked.
    CaptureMode mode = CaptureMode::normal;
};

TEST(CommandLine, ParsesEveryFormAndRejectsTheRest) {
    const std::vector<Row> rows = {
        {{}, Kind::reopen},
        {{"capture"}, Kind::capture, CaptureMode::normal},
        {{"capture", "--mode", "image"}, Kind::capture, CaptureMode::copyImage},
        {{"capture", "--mode=text"}, Kind::capture, CaptureMode::copyText},
        {{"capture", "-m", "normal"}, Kind::capture, CaptureMode::normal},
        {{"quit"}, Kind::quit},
        {{"--version"}, Kind::version},
        {{"-h"}, Kind::help},
        {{"capture", "--mode"}, Kind::usageError},
        {{"capture", "--mode", "video"}, Kind::usageError},
        {{"capture", "--fast"}, Kind::usageError},
        {{"capture", "now"}, Kind::usageError},
        {{"--bogus"}, Kind::usageError},
        {{"snap"}, Kind::usageError},
        {{"quit", "now"}, Kind::usageError},
        {{"text", "--from-file", "a.png"}, Kind::text},
        {{"text"}, Kind::usageError},
        {{"text", "--from-file"}, Kind::usageError},
        {{"text", "--from-file", "a.png", "--scale", "0"}, Kind::usageError},
        {{"text", "--from-file", "a.png", "--scale", "2x"}, Kind::usageError},
        {{"text", "--from-file", "a.png", "--json=yes"}, Kind::usageError},
        {{"text", "a.png"}, Kind::usageError},
        {{"--autostart"}, Kind::reopen},
        {{"--autostart", "capture"}, Kind::usageError},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (const auto& a : row.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const Command c = parseCommandLine(row.args);
        EXPECT_EQ(c.kind, row.kind);
        // An empty argument list also gives reopen, so the kind alone cannot tell a login start
        // from a plain one. The flag must be set for "--autostart" alone and stay clear for no
        // arguments and for the refused "--autostart capture".
        EXPECT_EQ(c.autostart,
                  !row.args.empty() && row.args[0] == "--autostart" && row.kind == Kind::reopen);
        if (row.kind == Kind::capture) {
            EXPECT_EQ(c.mode, row.mode);
        }
        // A refusal must carry some text; its wording is left open.
        if (row.kind == Kind::usageError) {
            EXPECT_FALSE(c.error.empty());
        }
    }
}

TEST(CommandLine, TextTakesTheImageItsScaleAndTheJsonSwitch) {
    const Command plain = parseCommandLine({"text", "--from-file", "shot.png"});
    EXPECT_EQ(plain.imagePath, "shot.png");
    EXPECT_EQ(plain.scale, 1.0);
    EXPECT_FALSE(plain.json);
    // The joined form lets a value begin with a dash: after the equals sign, -x.png is a file name
    // and not an option.
    const Command all = parseCommandLine({"text", "--json", "--scale=2", "--from-file=-x.png"});
    EXPECT_EQ(all.kind, Kind::text);
    EXPECT_EQ(all.imagePath, "-x.png");
    EXPECT_EQ(all.scale, 2.0);
    EXPECT_TRUE(all.json);
}

TEST(CommandLine, WireFormRoundTripsAndUnknownRequestsAreRefused) {
    for (CaptureMode mode : {CaptureMode::normal, CaptureMode::copyImage, CaptureMode::copyText}) {
        Command c;
        c.kind = Kind::capture;
        c.mode = mode;
        const Command back = parseWireCommand(c.wireForm());
        EXPECT_EQ(back.kind, Kind::capture);
        EXPECT_EQ(back.mode, mode);
    }
    EXPECT_EQ(parseWireCommand("quit").kind, Kind::quit);
    EXPECT_EQ(parseWireCommand("reopen").kind, Kind::reopen);
    EXPECT_FALSE(parseWireCommand("reopen").autostart);
    // A login start that finds an instance running opens nothing there either.
    EXPECT_TRUE(parseWireCommand(parseCommandLine({"--autostart"}).wireForm()).autostart);
    // A valid request with one word too many is refused whole; the part that was understood does
    // not count.
    EXPECT_EQ(parseWireCommand("capture image --extra").kind, Kind::usageError);
    EXPECT_EQ(parseWireCommand("rm -rf /").kind, Kind::usageError);
}

// The commands the Shortcuts tab offers for a desktop's own keyboard settings start their
// capture when run.
TEST(CommandLine, TheRequestIsTheFirstWholeLineWithoutItsBlanks) {
    // Serves as both the length limit and the longest line that fits. Its 16 characters plus the
    // newline are accepted, so the newline is not counted, while 17 characters are refused.
    const std::string longest(16, 'x');
    const struct {
        // The bytes received so far, against the line expected from them. No value means there is
        // no usable line, while an empty string is a complete line with nothing in it. The row
        // with a zero byte passes its lengths, 14 and 13, because a string built from the bare
        // literal would stop after "capture".
        std::string received;
        std::optional<std::string> line;
    } rows[] = {
        {"capture image\n", "capture image"},
        {" \tquit \r\n", "quit"},
        {"reopen\nquit\n", "reopen"},
        {"\n", ""},
        {"quit", std::nullopt}, // the rest of the line is still to come
        {"", std::nullopt},
        {longest + "\n", longest},
        {longest + "x\n", std::nullopt},
        {std::string("capture\0image\n", 14), std::string("capture\0image", 13)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(requestLine(row.received, longest.size()), row.line) << row.received;
}

TEST(CommandLine, TheShortcutFallbackCommandsStartTheirCaptures) {
    for (const CaptureMode mode :
         {CaptureMode::normal, CaptureMode::copyImage, CaptureMode::copyText}) {
        // Words are cut at single blanks and no shell quoting is undone, so a command that needed
        // quotes would fail here.
        const QStringList words = captureCommand(mode).split(QLatin1Char(' '));
        ASSERT_EQ(words.value(0), QStringLiteral("karvo"));
        std::vector<std::string> args;
        // Starts at 1 to drop the program name, which parseCommandLine does not expect.
        for (qsizetype i = 1; i < words.size(); ++i)
            args.push_back(words[i].toStdString());
        const Command c = parseCommandLine(args);
        EXPECT_EQ(c.kind, Kind::capture) << captureCommand(mode).toStdString();
        EXPECT_EQ(c.mode, mode) << captureCommand(mode).toStdString();
    }
    // Normal is the default mode, so its command leaves the option out.
    EXPECT_EQ(captureCommand(CaptureMode::normal), QStringLiteral("karvo capture"));
    EXPECT_EQ(captureCommand(CaptureMode::copyText), QStringLiteral("karvo capture --mode text"));
}

} // namespace
