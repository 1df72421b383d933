// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace karvo::update {

enum class MemberKind { file, folder, other };

// Why a member of a release may not be installed, or nothing when it may: a regular file or a
// folder at a relative path ("bin/karvo") that stays inside the tree. Bytes in, verdict out:
// the unpacked tree and the journal's paths are both judged by it.
std::optional<QString> archiveMemberProblem(const QString& relativePath, MemberKind kind);

// The member check of an unpacked tree: files and folders only, each name UTF-8 and inside the
// tree, and a bin/karvo among them.
bool checkUnpackedMembers(const QString& tree, QString* error);

// The calls by which a switch changes the installation, which tests replace to fail or stop
// at any one of them. Both return 0 or -1 with errno, as the system calls do.
struct SwitchOps {
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* from, const char* to)> link;
};
SwitchOps systemSwitchOps();

// Beside the installation, so that every rename stays on one file system: the new tree
// (new/), the replaced files (old/) and the journal of the switch between them.
QString switchFolder(const QString& prefix);

// Called with the files switched so far and their number; 0 of 0 while unpacking.
using InstallProgress = std::function<void(int done, int total)>;

struct InstallOutcome {
    bool ok = false;
    QString message; // one sentence for the user when it failed
    QString log;     // what the tools said, for the log
};

// Unpacks the release archive into the switch folder, checks what came out (files and folders
// only, bin/karvo among them), writes the journal, then renames each new file over its target,
// programs last. A failure puts back the files already switched; a switch that was killed is
// finished or undone by recoverSwitch at the next start. Either way the installation is the
// old release or the new one, never a mix. Runs on any thread; touches no Qt object but its own.
InstallOutcome installRelease(const QString& archive, const QString& prefix, const QString& version,
                              const InstallProgress& progress = {},
                              const SwitchOps& ops = systemSwitchOps());

enum class Recovery { nothing, completed, rolledBack, failed };

// A switch whose journal is still there did not end. The running program decides which way it
// goes: when it is the version being installed, the rest of the new files go in (its modules
// and data must match it); otherwise the old files are put back. *detail says what was done.
Recovery recoverSwitch(const QString& prefix, const QString& runningVersion, QString* detail,
                       const SwitchOps& ops = systemSwitchOps());

} // namespace karvo::update
