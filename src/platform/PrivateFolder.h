// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

namespace karvo {

// A folder only this user can enter: owned by the effective user, mode 0700 (no group or
// other bits), not a link. Plain POSIX, no Qt: the forwarding process checks its folder too.

// What becomes of a folder of ours that others may enter.
enum class LooseMode {
    refuse, // passed over: whoever could enter it may have left something there
    repair, // closed again (0700)
};

struct FolderCheck {
    enum class Problem {
        none,
        cannotCreate, // error
        missing,
        symbolicLink,
        notFolder,
        cannotOpen,   // error
        cannotRead,   // error
        openToOthers, // mode; only when loose modes are refused
        otherOwner,   // owner
        cannotRepair, // error
    };
    Problem problem = Problem::none;
    int error = 0;     // errno, for the problems that name one
    unsigned mode = 0; // the folder's mode as found
    uid_t owner = 0;
    bool ok() const { return problem == Problem::none; }
};

// With create, a missing folder is made 0700 (its parent must exist). The folder is opened
// without following a link and judged by what was opened, so a link swapped in is no way round.
FolderCheck verifyPrivateFolder(const char* path, bool create, LooseMode loose);

} // namespace karvo
