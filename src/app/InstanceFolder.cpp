// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InstanceFolder.h"

#include "platform/PrivateFolder.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace karvo {
namespace {

// Picks the folder that holds the instance's socket and lock file. currentFolderEnvironment
// gathers the inputs, resolveInstanceFolder builds candidates from them in order of preference,
// and checkPrivateFolder accepts or refuses each one. The first accepted folder wins, and the
// reasons for earlier refusals are collected in the notice.
constexpr const char* socketName = KARVO_APP_ID ".socket";

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The mask leaves at most four octal digits, which fit the buffer with the terminator; file type
// bits are dropped.
std::string octal(unsigned mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
    return buf;
}

} // namespace

FolderEnvironment currentFolderEnvironment() {
    FolderEnvironment e;
    e.runtimeDir = env("XDG_RUNTIME_DIR");
    e.tempDir = env("TMPDIR");
    // A relative path would depend on the working directory, so two processes could end up with
    // different folders.
    if (e.tempDir.empty() || e.tempDir[0] != '/')
        e.tempDir = "/tmp";
    e.cacheHome = env("XDG_CACHE_HOME");
    if (e.cacheHome.empty() || e.cacheHome[0] != '/') {
        const std::string home = env("HOME");
        e.cacheHome = home.empty() ? std::string() : home + "/.cache";
    }
    // Zero-filled and passed one byte short, so the name stays terminated even if it is cut off.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        e.host = host;
    return e;
}

std::string instanceSocketPath(const std::string& folder) {
    return folder + "/" + socketName;
}

std::string instanceLockPath(const std::string& folder) {
    return instanceSocketPath(folder) + ".lock";
}

// Returns an empty string when the folder is usable, otherwise a phrase that reads on after the
// folder's label.
std::string checkPrivateFolder(const std::string& path, bool create) {
    if (path.empty() || path[0] != '/')
        return "is not an absolute path";
    // One byte of sun_path is kept for the terminating null. The check comes before
    // verifyPrivateFolder, so no folder is created whose socket path could not be used.
    const size_t room = sizeof(sockaddr_un::sun_path) - 1;
    if (instanceSocketPath(path).size() > room)
        return "is too long for a socket address (" +
               std::to_string(instanceSocketPath(path).size()) + " bytes with the socket name, " +
               std::to_string(room) + " at most)";
    using Problem = FolderCheck::Problem;
    const FolderCheck check = verifyPrivateFolder(path.c_str(), create, LooseMode::refuse);
    switch (check.problem) {
    case Problem::none:
        return {};
    case Problem::cannotCreate:
        return std::string("cannot be created: ") + std::strerror(check.error);
    case Problem::missing:
        return "does not exist";
    case Problem::symbolicLink:
        return "is a symbolic link";
    case Problem::notFolder:
        return "is not a folder";
    case Problem::cannotOpen:
        return std::string("cannot be opened: ") + std::strerror(check.error);
    case Problem::cannotRead:
        return std::string("cannot be read: ") + std::strerror(check.error);
    case Problem::openToOthers:
        return "is open to other users (mode " + octal(check.mode) + ")";
    case Problem::otherOwner:
        return "belongs to uid " + std::to_string(check.owner);
    case Problem::cannotRepair: // never asked for
        break;
    }
    return std::string("cannot be made private: ") + std::strerror(check.error);
}

InstanceFolder resolveInstanceFolder(const FolderEnvironment& e) {
    struct Candidate {
        std::string label;
        std::string path;
        bool create;
    };
    const std::string uid = std::to_string(geteuid());
    std::vector<Candidate> candidates;
    // Not created when missing, unlike the two below: it has to exist already.
    if (!e.runtimeDir.empty())
        candidates.push_back({"XDG_RUNTIME_DIR (" + e.runtimeDir + ")", e.runtimeDir, false});
    if (!e.tempDir.empty()) {
        const std::string p = e.tempDir + "/" KARVO_APP_ID "-" + uid;
        candidates.push_back({p, p, true});
    }
    if (!e.cacheHome.empty()) {
        // With the host name in it, machines that share one home directory get separate folders;
        // the uid stands in when the name is unknown.
        const std::string p = e.cacheHome + "/" KARVO_APP_ID "-" + (e.host.empty() ? uid : e.host);
        candidates.push_back({p, p, true});
    }

    InstanceFolder result;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (c.create && i + 1 == candidates.size()) {
            // The cache folder itself may not exist yet; it is the user's own.
            const std::string parent = c.path.substr(0, c.path.rfind('/'));
            // The result is not checked: an existing parent is fine, and after a real failure the
            // check below gives the reason.
            if (!parent.empty())
                mkdir(parent.c_str(), 0700);
        }
        const std::string why = checkPrivateFolder(c.path, c.create);
        if (why.empty()) {
            result.path = c.path;
            // Stays empty when the first candidate is accepted, so a notice with a path means a
            // fallback was taken.
            if (!result.notice.empty())
                result.notice += "; using " + c.path;
            return result;
        }
        result.notice += (result.notice.empty() ? "" : "; ") + c.label + " " + why;
    }
    result.notice += "; no private folder is left for the instance socket";
    // The path is still empty here, which is how callers can tell that every candidate was
    // refused.
    return result;
}

} // namespace karvo
