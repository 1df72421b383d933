// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-over after an update: the program now at the instance's path starts as at a login,
// once nobody listens any more, and the old instance ends; when it cannot start, the old one
// stays and listens again.
#include "app/Restart.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace karvo {
namespace {

// Runs handOverToSuccessor against a shell script in a temporary prefix and watches both sides of
// the exchange. The callbacks in the Handover append to calls, which gives the order of events in
// the old instance, while the script leaves a file named started that tells what the new process
// saw. The marker file named listening links the two: handover() creates it, the stop callback
// removes it, and the script reports whether it was still there.
struct RestartTest : ::testing::Test {
    QTemporaryDir prefix;
    QStringList lines;
    QStringList calls;

    void SetUp() override {
        setLineSink([this](const QString& l) { lines << l; });
    }
    void TearDown() override { setLineSink({}); }

    QString path(const QString& name) const { return prefix.filePath(name); }

    // bin/karvo of the prefix: writes its arguments and whether the old instance was still
    // listening when it started.
    void installProgram(QFileDevice::Permissions mode) {
        ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QFile program(path(QStringLiteral("bin/karvo")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        // The line is written under another name and then renamed, so a poll through started()
        // finds either no file or the whole line.
        program.write("#!/bin/sh\n"
                      "dir=$(dirname \"$0\")/..\n"
                      "if [ -e \"$dir/listening\" ]; then l=yes; else l=no; fi\n"
                      "echo \"$* listening=$l\" > \"$dir/started.part\"\n"
                      "mv \"$dir/started.part\" \"$dir/started\"\n");
        // Closing flushes the buffered script and gives up the write handle before anything tries
        // to execute it.
        program.close();
        ASSERT_TRUE(program.setPermissions(mode));
    }

    // Each call creates the marker anew, so a later case begins as listening although the stop
    // callback removed it before. The callbacks capture the fixture, which must outlive the
    // returned value.
    Handover handover() {
        QFile listening(path(QStringLiteral("listening")));
        EXPECT_TRUE(listening.open(QIODevice::WriteOnly));
        Handover h;
        h.program = path(QStringLiteral("bin/karvo"));
        h.stopListening = [this] {
            calls << QStringLiteral("stop");
            QFile::remove(path(QStringLiteral("listening")));
        };
        h.listenAgain = [this] { calls << QStringLiteral("listen"); };
        h.quit = [this] { calls << QStringLiteral("quit"); };
        return h;
    }

    // Empty until the script has run; trimming drops the newline that echo adds.
    QByteArray started() const {
        QFile f(path(QStringLiteral("started")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
};

TEST_F(RestartTest, TheInstalledProgramStartsAsAtALoginAndTheOldInstanceEnds) {
    installProgram(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(handOverToSuccessor(handover()));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("stop"), QStringLiteral("quit")}));
    // The successor is a separate process, so its file may appear only after the hand-over has
    // returned; the wait ends as soon as it does.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !started().isEmpty(); }, 30000));
    EXPECT_EQ(started(), QByteArray("--autostart listening=no"))
        << "the successor must find nobody listening, or it hands its start to us";
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RestartTest, AProgramThatCannotStartLeavesTheOldInstanceRunning) {
    struct Case {
        const char* what;
        bool install;
        QFileDevice::Permissions mode;
    };
    const Case cases[] = {
        {"no program at the path", false, {}},
        {"a program that may not run", true, QFileDevice::ReadOwner | QFileDevice::WriteOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        lines.clear();
        // Keeps the cases independent of their order: a program installed by one must not be found
        // by another that expects none.
        QFile::remove(path(QStringLiteral("bin/karvo")));
        if (c.install)
            installProgram(c.mode);
        EXPECT_FALSE(handOverToSuccessor(handover()));
        EXPECT_EQ(calls, (QStringList{QStringLiteral("stop"), QStringLiteral("listen")}));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to restart Karvo: ")))
            << lines[0].toStdString();
        EXPECT_TRUE(started().isEmpty());
    }
}

} // namespace
} // namespace karvo
