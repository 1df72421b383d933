// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FilePages.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/mman.h>

namespace karvo {

// Lists this process's read-only file mappings, compares two such lists and asks the kernel to
// page mappings out. A list taken earlier and one taken later go into grownMappings, and its
// result has the form pageOut takes. The addresses are meaningful only in the process they were
// read from, while the mappings last.
std::vector<FileMapping> readOnlyFileMappings(const std::string& smapsPath) {
    std::vector<FileMapping> list;
    std::ifstream in(smapsPath);
    std::string line;
    bool current = false; // the mapping being read is one we keep
    while (std::getline(in, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        // A header has its first colon in the device field, after a space; a line such as "Rss: 12
        // kB" has it before.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) == 3 &&
            line.find(':') > line.find(' ')) {
            // "start-end perms offset dev inode path": a header line.
            std::istringstream fields(line);
            std::string range, p, offset, dev, inode, path;
            fields >> range >> p >> offset >> dev >> inode;
            // Read to the end of the line, since a path may contain spaces.
            std::getline(fields >> std::ws, path);
            // Keeps private mappings of real files without write permission: "r-xp" passes, "rw-p"
            // and "r--s" do not.
            current = inode != "0" && !path.empty() && path.front() == '/' && perms[1] != 'w' &&
                      perms[3] == 'p';
            if (current)
                list.push_back({start, end, path, 0});
            continue;
        }
        long kb = 0;
        if (current && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1)
            list.back().residentKb = kb;
    }
    return list;
}

std::vector<FileMapping> grownMappings(const std::vector<FileMapping>& before,
                                       const std::vector<FileMapping>& now) {
    std::map<std::pair<std::uintptr_t, std::string>, long> was;
    for (const FileMapping& m : before)
        was[{m.start, m.path}] = m.residentKb;
    std::vector<FileMapping> grown;
    for (const FileMapping& m : now) {
        const auto it = was.find({m.start, m.path});
        // A mapping that went from 40 to 60 kB is listed, one still at 60 is not, nor is a new one
        // with nothing resident.
        if (m.residentKb > (it == was.end() ? 0 : it->second))
            grown.push_back(m);
    }
    return grown;
}

int pageOut(const std::vector<FileMapping>& mappings) {
    int done = 0;
#ifdef MADV_PAGEOUT
    for (const FileMapping& m : mappings)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the address comes from the kernel's list
        done += ::madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_PAGEOUT) == 0;
#else
    (void)mappings;
#endif
    return done;
}

} // namespace karvo
