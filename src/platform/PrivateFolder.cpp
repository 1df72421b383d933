// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {
namespace {

using Problem = FolderCheck::Problem;

// A failed check with its reason and errno; mode and owner stay 0.
FolderCheck problem(Problem p, int error = 0) {
    FolderCheck check;
    check.problem = p;
    check.error = error;
    return check;
}

// Judges the folder open at fd; a loose one of ours is closed to others when that is asked.
FolderCheck judgeOpened(int fd, LooseMode loose) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return problem(Problem::cannotRead, errno);
    FolderCheck check;
    check.mode = st.st_mode & 07777;
    check.owner = st.st_uid;
    // 077 covers the group and other bits: 0750 leaves 050 and is loose, 0700 leaves 0.
    const bool isLoose = (st.st_mode & 077) != 0;
    // The order matters: ownership is checked before fchmod, so the repair touches only a folder
    // of ours, and a refused loose folder reports openToOthers whoever owns it.
    if (isLoose && loose == LooseMode::refuse)
        check.problem = Problem::openToOthers;
    else if (st.st_uid != ::geteuid())
        check.problem = Problem::otherOwner;
    else if (isLoose && ::fchmod(fd, 0700) != 0) {
        check.problem = Problem::cannotRepair;
        check.error = errno;
    }
    return check;
}

} // namespace

FolderCheck verifyPrivateFolder(const char* path, bool create, LooseMode loose) {
    // EEXIST is no failure here: whatever already has that name is judged below like any other.
    if (create && ::mkdir(path, 0700) != 0 && errno != EEXIST)
        return problem(Problem::cannotCreate, errno);
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return problem(Problem::missing);
        if (err == ELOOP)
            return problem(Problem::symbolicLink);
        if (err == ENOTDIR) {
            // With O_DIRECTORY a link may fail here rather than with ELOOP.
            struct stat st {};
            // lstat looks at the link itself, not its target; if it fails too, the answer is
            // notFolder.
            const bool link = ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
            return problem(link ? Problem::symbolicLink : Problem::notFolder);
        }
        return problem(Problem::cannotOpen, err);
    }
    // Checking and repairing through the descriptor keeps both on the same folder, even if the
    // path is renamed meanwhile.
    const FolderCheck check = judgeOpened(fd, loose);
    ::close(fd);
    return check;
}

} // namespace karvo
