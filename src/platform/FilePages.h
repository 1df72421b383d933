// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace karvo {

// A read-only file mapping of this process (library code, fonts, font caches) and how much of
// it is resident.
struct FileMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string path;
    long residentKb = 0;
};

// The read-only file mappings as /proc/self/smaps lists them; empty where there is none.
std::vector<FileMapping> readOnlyFileMappings(const std::string& smapsPath = "/proc/self/smaps");

// The mappings of `now` that have more pages resident than in `before` (or are new).
std::vector<FileMapping> grownMappings(const std::vector<FileMapping>& before,
                                       const std::vector<FileMapping>& now);

// Asks the kernel to take these mappings' pages out of this process (MADV_PAGEOUT): clean
// file pages leave at once and come back from the page cache or the file when touched again;
// nothing written is lost, and pages other processes map too stay. Returns the mappings the
// kernel took the request for.
int pageOut(const std::vector<FileMapping>& mappings);

} // namespace karvo
