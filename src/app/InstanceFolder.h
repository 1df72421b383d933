// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace karvo {

// The instance's socket and lock live in a folder only this user can enter: owned by the
// effective user, mode 0700 (no group or other bits), not a link. Plain POSIX, no Qt: the
// forwarding process resolves it too.

// What the folder choice depends on, read from the environment by currentFolderEnvironment().
struct FolderEnvironment {
    std::string runtimeDir; // XDG_RUNTIME_DIR
    std::string tempDir;    // TMPDIR, or /tmp
    std::string cacheHome;  // XDG_CACHE_HOME, or $HOME/.cache
    std::string host;       // the host name: a cache folder may be shared between machines
};

FolderEnvironment currentFolderEnvironment();

struct InstanceFolder {
    std::string path;   // empty when no private folder could be had
    std::string notice; // why a folder was passed over, for stderr; empty when all is well
};

// XDG_RUNTIME_DIR when it is private, else <tempDir>/app.karvo.Karvo-<uid> (created 0700),
// else <cacheHome>/app.karvo.Karvo-<host> (created 0700), for a name planted by another user.
InstanceFolder resolveInstanceFolder(const FolderEnvironment& env);

std::string instanceSocketPath(const std::string& folder);
std::string instanceLockPath(const std::string& folder);

// Why the folder is not fit for the socket (missing, a link, someone else's, open to others,
// too long a path for a socket address), or empty. With create, a missing folder is made 0700.
std::string checkPrivateFolder(const std::string& path, bool create);

} // namespace karvo
