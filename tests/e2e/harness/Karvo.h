// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "harness/Desktop.h"
#include "harness/Process.h"
#include "harness/SwayDesktop.h"

#include <functional>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace karvo::e2e {

// The real karvo binary on a test desktop: one-shot commands, and the resident instance with
// its output and the frozen images it dumps.
class Karvo {
public:
    explicit Karvo(const Desktop& desktop);
    explicit Karvo(const SwayDesktop& desktop);
    ~Karvo();

    static const char* binary();

    Environment environment() const;
    // One more variable for the programs started from now on (KARVO_TRACE, for example).
    void setVariable(const std::string& name, const std::string& value) { extra_[name] = value; }
    std::string dumpDir() const;
    std::string socketPath() const;
    // Whether a socket listens at socketPath(). Its file comes with bind(), a moment before
    // listen(): a connection in between is refused.
    bool listening() const;

    // How the resident instance starts: by default as at a login, so that no settings window
    // joins the test's desktop.
    struct Launch {
        std::vector<std::string> args{"--autostart"};
        std::vector<std::string> wrapper; // a program that runs karvo, such as `unshare --ipc`
        Environment variables;            // for this process alone
    };

    // A command that is expected to end: `karvo capture`, `karvo quit`, bad arguments.
    RunResult run(const std::vector<std::string>& args, Millis timeout = 30s) const;
    // A karvo process that may become the instance; its output goes to instanceOut/Err.
    std::unique_ptr<Process> spawn(const std::vector<std::string>& args, std::string* error) {
        return spawnWith(Launch{args, {}, {}}, error);
    }
    std::unique_ptr<Process> spawnWith(const Launch& launch, std::string* error);
    // `karvo` started resident, returned once it listens for requests.
    bool startInstance(std::string* error, const std::vector<std::string>& args = {"--autostart"}) {
        return startInstanceWith(Launch{args, {}, {}}, error);
    }
    bool startInstanceWith(const Launch& launch, std::string* error);
    Process* instance() const { return instance_.get(); }

    std::string instanceOut() const;
    // The output without what every launch may print (no notification server on the bus).
    std::string instanceOutSinceLaunch() const;
    std::string instanceErr() const;

    // The frozen image the instance wrote for the screen of this name, once it is complete.
    QImage waitForDump(const std::string& screenName, Millis timeout = 30s) const;
    void clearDumps() const;
    std::vector<std::string> dumpNames() const;

private:
    // What it needs of the desktop: the session's environment and the test's folders.
    struct Session {
        std::function<Environment()> environment;
        std::string dir;
        std::string runtimeDir;
    };
    Session desktop_;
    std::unique_ptr<Process> instance_;
    Environment extra_;
};

} // namespace karvo::e2e
