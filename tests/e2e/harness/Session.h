// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "harness/Process.h"

#include <memory>
#include <string>
#include <vector>

namespace karvo::e2e {

// What every test desktop has, whatever its display server: a temporary folder holding a
// private HOME and runtime folder, and a session bus whose socket lies in that folder.

// A new folder under /tmp with run/ and home/ (its .config, .cache, .local/share); empty when
// it cannot be made.
std::string makeSessionFolder(std::string* error);
// HOME, the XDG folders, the session bus and the locale of a program of the session in `dir`.
Environment sessionEnvironment(const std::string& dir);
// dbus-daemon on `dir`/bus, returned once its socket is there. Without `activation` it
// starts no service by itself: only the programs the test started answer.
std::unique_ptr<Process> startSessionBus(const std::string& dir, const Environment& env,
                                         std::string* error, bool activation = true);
// The last lines of those of the session's log files that exist, for failure messages.
std::string logTails(const std::string& dir, const std::vector<std::string>& files);

} // namespace karvo::e2e
