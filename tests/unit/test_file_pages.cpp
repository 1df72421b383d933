// SPDX-License-Identifier: GPL-3.0-or-later
// The file pages a closed window leaves mapped: which mappings grew, and the kernel taking
// them back.
#include "platform/FilePages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace karvo {
namespace {

// A hand-written smaps file replaces the kernel's, so the result does not depend on what this
// process has mapped. Of its six mappings two pass: private, not writable and backed by a file.
// Execute permission does not matter, so the r-xp code mapping counts.
TEST(FilePagesTest, ReadsOnlyReadOnlyPrivateFileMappings) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("smaps"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The last two mappings are private and read-only, so only their missing or bracketed path can
    // rule them out. The font's path has a space in it and must come through whole.
    f.write("55d0a000-55d0b000 r-xp 00001000 08:01 131 /usr/lib/libcode.so\n"
            "Size:                  4 kB\n"
            "Rss:                   4 kB\n"
            "Anonymous:             0 kB\n"
            "VmFlags: rd ex mr mw me\n"
            "55d0b000-55d0d000 rw-p 00002000 08:01 131 /usr/lib/libcode.so\n"
            "Rss:                   8 kB\n"
            "7f000000-7f100000 r--p 00000000 08:01 77 /usr/share/fonts/a font.ttf\n"
            "Rss:                 120 kB\n"
            "7f100000-7f200000 rw-s 00000000 00:01 9 /SYSV00000000 (deleted)\n"
            "Rss:                  64 kB\n"
            "7f200000-7f300000 r--p 00000000 00:00 0 \n"
            "Rss:                  12 kB\n"
            "7ffd0000-7ffd1000 r--p 00000000 00:00 0 [vvar]\n"
            "Rss:                   4 kB\n");
    f.close();
    const std::vector<FileMapping> m = readOnlyFileMappings(path.toStdString());
    ASSERT_EQ(m.size(), 2u)
        << "writable, shared and anonymous mappings are not file pages to give back";
    EXPECT_EQ(m[0].start, 0x55d0a000u);
    EXPECT_EQ(m[0].end, 0x55d0b000u);
    EXPECT_EQ(m[0].path, "/usr/lib/libcode.so");
    EXPECT_EQ(m[0].residentKb, 4);
    EXPECT_EQ(m[1].path, "/usr/share/fonts/a font.ttf");
    EXPECT_EQ(m[1].residentKb, 120);
    // A list that cannot be opened gives no mappings, not an error.
    EXPECT_TRUE(
        readOnlyFileMappings(QString(path + QStringLiteral(".missing")).toStdString()).empty());
}

TEST(FilePagesTest, GrownAreTheNewMappingsAndThoseWithMorePagesResident) {
    // /a stays at 4 kB and drops out, /b goes from 8 to 24 and /c is new. The last entry has /a's
    // addresses but another path, so it counts as new: addresses alone do not identify a mapping.
    const std::vector<FileMapping> before = {{0x1000, 0x2000, "/a", 4}, {0x3000, 0x9000, "/b", 8}};
    const std::vector<FileMapping> now = {{0x1000, 0x2000, "/a", 4},
                                          {0x3000, 0x9000, "/b", 24},
                                          {0xa000, 0xb000, "/c", 4},
                                          {0x1000, 0x2000, "/other at a's place", 4}};
    const std::vector<FileMapping> grown = grownMappings(before, now);
    std::vector<std::string> paths;
    paths.reserve(grown.size());
    for (const FileMapping& g : grown)
        paths.push_back(g.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/b", "/c", "/other at a's place"}));
}

// A read-only mapping of a file of our own: read, it is resident; paged out, it is not, and
// reading it again gives the same bytes.
TEST(FilePagesTest, PagedOutFilePagesLeaveTheProcessAndReadTheSameAfter) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    constexpr size_t size = 4 << 20;
    {
        // The inner scope closes the file, which flushes Qt's write buffer before the file is
        // mapped.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[static_cast<qsizetype>(i)] = static_cast<char>(i * 131 % 251);
        ASSERT_EQ(f.write(bytes), static_cast<qint64>(size));
    }
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The mapping keeps its own hold on the file, so the descriptor can be closed at once.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(map, MAP_FAILED);
    const auto* bytes = static_cast<const unsigned char*>(map);
    long sum = 0;
    // One read in each 4096 bytes is enough to fault every page in; the sum is kept to compare
    // with the second reading.
    for (size_t i = 0; i < size; i += 4096)
        sum += bytes[i];
    // Reads the mappings afresh at each call. When none starts at our address the result is an
    // empty FileMapping, which the path check below catches.
    const auto ours = [&] {
        const std::vector<FileMapping> all = readOnlyFileMappings();
        const auto it = std::find_if(all.begin(), all.end(), [&](const FileMapping& m) {
            return m.start == reinterpret_cast<std::uintptr_t>(map);
        });
        return it == all.end() ? FileMapping{} : *it;
    };
    const FileMapping mapped = ours();
    ASSERT_EQ(mapped.path, path.toStdString());
    ASSERT_GE(mapped.residentKb, 4000);

    // The skip returns from the test, so the mapping has to be released before it.
    if (pageOut({mapped}) != 1) {
        ::munmap(map, size);
        GTEST_SKIP() << "this kernel takes no page-out requests";
    }
    // This must come before the bytes are read again, as reading brings the pages back.
    EXPECT_LT(ours().residentKb, 400) << "the pages stayed in the process";
    long again = 0;
    for (size_t i = 0; i < size; i += 4096)
        again += bytes[i];
    EXPECT_EQ(again, sum);
    // The last byte is not at a multiple of 4096, so the sums miss it; it is checked against the
    // written pattern instead.
    EXPECT_EQ(bytes[size - 1], static_cast<unsigned char>((size - 1) * 131 % 251));
    ::munmap(map, size);
}

} // namespace
} // namespace karvo
