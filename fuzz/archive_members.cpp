// SPDX-License-Identifier: GPL-3.0-or-later
// The member check of an unpacked update. The input describes a tree, one member per
// record: a kind byte (folder, file, symbolic link, FIFO, hard link), a path under the staging
// folder, and for a link its target. The harness makes it (never through a link it made), and
// the check must accept exactly the trees of files and folders that hold a bin/karvo.
#include "selfupdate/ArchiveInstall.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text(std::size_t most) {
        std::string s;
        for (std::size_t n = byte() % (most + 1); n > 0 && at < size; --n)
            s.push_back(static_cast<char>(data[at++]));
        return s;
    }
};

// A relative path of up to three plain names, or empty.
std::string memberPath(const std::string& raw) {
    std::string out;
    int parts = 0;
    std::size_t b = 0;
    while (b <= raw.size() && parts < 3) {
        const std::size_t e = std::min(raw.find('/', b), raw.size());
        const std::string name = raw.substr(b, e - b);
        b = e + 1;
        if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
            continue;
        out += (out.empty() ? "" : "/") + name;
        ++parts;
    }
    return out;
}

fs::path stagingRoot() {
    static const fs::path root = [] {
        std::string base = (fs::temp_directory_path() / "karvo-fuzz-XXXXXX").string();
        if (!mkdtemp(base.data()))
            std::abort();
        return fs::path(base);
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path staging = stagingRoot() / "staging";
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directory(staging);
    std::set<std::string> folders{""}; // made by us, so safe to make things in
    std::vector<std::string> files;
    Reader in{data, size};
    for (int members = 0; !in.done() && members < 16; ++members) {
        const int kind = in.byte() % 5;
        const std::string path = memberPath(in.text(24));
        const std::string target = kind == 2 ? in.text(24) : std::string();
        const std::uint8_t linkOf = kind == 4 ? in.byte() : 0;
        if (path.empty())
            continue;
        const std::string parent =
            path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
        if (!folders.count(parent) ||
            fs::symlink_status(staging / path, ec).type() != fs::file_type::not_found)
            continue;
        const std::string full = (staging / path).string();
        switch (kind) {
        case 0:
            if (mkdir(full.c_str(), 0700) == 0)
                folders.insert(path);
            break;
        case 1:
            if (FILE* f = std::fopen(full.c_str(), "wx")) {
                std::fclose(f);
                files.push_back(path);
            }
            break;
        case 2:
            if (!target.empty() && target.find('\0') == std::string::npos)
                (void)symlink(target.c_str(), full.c_str());
            break;
        case 3:
            (void)mkfifo(full.c_str(), 0600);
            break;
        default:
            if (!files.empty())
                (void)link((staging / files[linkOf % files.size()]).c_str(), full.c_str());
            break;
        }
    }
    // What the check has to find, seen without Qt.
    bool onlyFilesAndFolders = true;
    // The calls that take an error code: a link in the way (a loop, say) must not throw here.
    for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::file_type t = it->symlink_status(ec).type();
        const QByteArray name = QByteArray::fromStdString(it->path().filename().string());
        onlyFilesAndFolders &= t == fs::file_type::regular || t == fs::file_type::directory;
        // A name that Qt cannot name is refused as well: the installer could not copy it.
        onlyFilesAndFolders &= QFile::encodeName(QFile::decodeName(name)) == name;
    }
    const bool hasProgram =
        fs::symlink_status(staging / "bin" / "karvo", ec).type() == fs::file_type::regular;
    QString error;
    const bool accepted =
        karvo::update::checkUnpackedMembers(QString::fromStdString(staging.string()), &error);
    if (accepted != (onlyFilesAndFolders && hasProgram) || accepted == !error.isEmpty())
        std::abort();
    fs::remove_all(staging, ec);
    return 0;
}
