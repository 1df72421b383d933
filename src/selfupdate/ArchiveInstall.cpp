// SPDX-License-Identifier: GPL-3.0-or-later
#include "selfupdate/ArchiveInstall.h"

#include "selfupdate/UpdateMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo::update {
namespace {

// Installs an unpacked release over an existing prefix so that an interruption at any file can be
// finished or undone. installRelease() unpacks into new/ inside the switch folder, checks each
// member, writes a journal of the files, and then moves them into place one by one while old/
// keeps the previous ones. Switch holds the steps for a single file and works out from new/ and
// old/ how far that file got, so its steps can be repeated. recoverSwitch() is for the next start:
// it reads the journal and goes forward or back. The journal must exist before the first file is
// switched and must go before the folder does.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// lstat() looks at the name itself, so a link counts as existing even when its target is gone. Any
// failure of the call reads as absent.
bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

// A link to a folder is not a folder here, as lstat() does not follow it.
bool isFolder(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder and what it holds, or only the link or file found at its name. By bytes, not
// through Qt's iterators, which pass over a name that is not UTF-8 and would leave it behind.
void removeTree(const QString& path) {
    // With an error code remove_all() does not throw for a file it cannot remove, and the failure
    // is not passed on. In installRelease() the mkdir() that follows fails if the folder is still
    // there.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(native(path).toStdString()), ec);
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString journalName = QStringLiteral("journal.json");

struct Entry {
    QString path;         // relative to the prefix
    bool replaces = true; // a file of that name was there before
};

// The order of `files` carries meaning: forward steps follow it and undoing runs through it in
// reverse, with bin/karvo at the end.
struct Journal {
    QString version;
    std::vector<Entry> files; // in switching order
};

bool writeJournal(const QString& file, const Journal& journal, QString* error) {
    QJsonArray files;
    for (const Entry& e : journal.files)
        files.append(QJsonObject{{QStringLiteral("path"), e.path},
                                 {QStringLiteral("replaces"), e.replaces}});
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("version"), journal.version},
                                                      {QStringLiteral("files"), files}})
                                .toJson(QJsonDocument::Compact);
    // Written aside, flushed to the disk and renamed: the journal is whole or absent.
    QSaveFile f(file);
    // Should any of these fail, QSaveFile drops its temporary file and nothing new appears under
    // the journal's name.
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

std::optional<Journal> readJournal(const QString& file, QString* error) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return std::nullopt;
    }
    // Text that is not JSON gives an empty object here and is turned down below for naming no
    // version.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    Journal j;
    j.version = o.value(QLatin1String("version")).toString();
    const QJsonArray files = o.value(QLatin1String("files")).toArray();
    for (const auto& v : files) {
        // A missing "replaces" reads as true, the careful choice: back() then only restores a
        // backup if there is one, and does not delete the target.
        Entry e{v[QLatin1String("path")].toString(), v[QLatin1String("replaces")].toBool(true)};
        // A journal names only what an archive could have held.
        if (const auto problem = archiveMemberProblem(e.path, MemberKind::file)) {
            *error = *problem;
            return std::nullopt;
        }
        j.files.push_back(std::move(e));
    }
    if (j.version.isEmpty() || j.files.empty()) {
        *error = QStringLiteral("the journal names no version or no files");
        return std::nullopt;
    }
    return j;
}

// The states of one file while its journal exists, by what is left in new/ and old/:
//   replaced:  new and old: backed up, not yet switched; new only: untouched;
//              old only: switched; neither: switched and put back.
//   added:     new: not yet switched; no new: switched, or put back (the target removed).
class Switch {
public:
    Switch(const QString& prefix, const SwitchOps& ops)
        : prefix_(prefix), folder_(switchFolder(prefix)), ops_(ops) {}

    // For the prefix /opt/karvo and the entry bin/karvo these three are /opt/karvo/bin/karvo,
    // /opt/karvo/.karvo-update/new/bin/karvo and /opt/karvo/.karvo-update/old/bin/karvo.
    QString target(const Entry& e) const { return prefix_ + QLatin1Char('/') + e.path; }
    QString fresh(const Entry& e) const { return folder_ + QStringLiteral("/new/") + e.path; }
    QString backup(const Entry& e) const { return folder_ + QStringLiteral("/old/") + e.path; }

    // Puts the new file in place, keeping the old one in old/ until the switch is over. The
    // target always holds one whole file: the backup is a second name for it, and the new file
    // is renamed over it in one step.
    bool forward(const Entry& e, QString* error) {
        // No new file means that it was renamed into place earlier, so recovery can run forward
        // over the whole journal again without harm.
        if (!exists(fresh(e)))
            return true;
        // A backup that exists already is kept: it was made before an interruption and the target
        // has not been switched since, as the new file is still waiting. The hard link leaves the
        // target in place, where moving it away would leave a moment without any file.
        if (e.replaces && exists(target(e)) && !exists(backup(e)) &&
            ops_.link(native(target(e)).constData(), native(backup(e)).constData()) != 0) {
            const int err = errno;
            // File systems without hard links get a copy.
            const QString part = backup(e) + QStringLiteral(".part");
            // The copy is made under another name and renamed when whole, because exists(backup)
            // is taken as proof of a complete backup. A leftover part is removed first, as
            // QFile::copy() does not overwrite.
            QFile::remove(part);
            // Only errors that mean a link is not possible here lead to a copy; for others, such
            // as a full disk, the step fails with the target untouched.
            if ((err != EXDEV && err != EPERM && err != EOPNOTSUPP && err != EMLINK) ||
                !QFile::copy(target(e), part) ||
                ::rename(native(part).constData(), native(backup(e)).constData()) != 0) {
                *error = QStringLiteral("%1: %2").arg(target(e), systemError(err));
                return false;
            }
        }
        // rename() replaces the target in one step and also removes the name in new/, which is the
        // mark that this file is switched.
        if (ops_.rename(native(fresh(e)).constData(), native(target(e)).constData()) != 0) {
            *error = QStringLiteral("%1: %2").arg(target(e), systemError(errno));
            return false;
        }
        return true;
    }

    // Undoes forward() from whatever state it left. A replaced file without a backup is either
    // untouched or already put back, so there is nothing to do. When the backup is still a hard
    // link to the target, rename() succeeds without changing anything, and the target is the old
    // file as wanted.
    bool back(const Entry& e, QString* error) {
        if (e.replaces) {
            if (exists(backup(e)) &&
                ops_.rename(native(backup(e)).constData(), native(target(e)).constData()) != 0) {
                *error = QStringLiteral("%1: %2").arg(target(e), systemError(errno));
                return false;
            }
            return true;
        }
        // While the new file is still in new/ the target was not put there by the switch and must
        // not be deleted. A target already gone is accepted, so that undoing can be repeated.
        if (!exists(fresh(e)) && ::unlink(native(target(e)).constData()) != 0 && errno != ENOENT) {
            *error = QStringLiteral("%1: %2").arg(target(e), systemError(errno));
            return false;
        }
        return true;
    }

    // The journal goes first: without it, what is left in the folder is only to be removed.
    bool end() {
        // If the journal cannot be removed the folder stays too, since a journal without its
        // backups could no longer be acted on. A folder that outlives its journal is harmless: the
        // next recovery or install clears it.
        if (::unlink(native(folder_ + QLatin1Char('/') + journalName).constData()) != 0 &&
            errno != ENOENT)
            return false;
        removeTree(folder_);
        return true;
    }

private:
    QString prefix_;
    QString folder_;
    // Held by reference: the operations must outlive the Switch.
    const SwitchOps& ops_;
};

// Runs tar and waits for it, blocking the caller. On failure the message goes to `out` and what
// was already unpacked stays, for the caller to remove.
bool unpack(const QString& archive, const QString& into, const QString& prefix,
            InstallOutcome* out) {
    QProcess tar;
    tar.setProgram(QStringLiteral("tar"));
    // Owners and modes as whoever unpacks would get them, never the archive's.
    tar.setArguments({QStringLiteral("-xzf"), archive, QStringLiteral("-C"), into,
                      QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions")});
    // Its messages in English, which the full-disk case is recognised by.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tar.setProcessEnvironment(env);
    // Errors and ordinary output arrive in one stream, so the single readAll() below has what
    // unpackFailureMessage() needs.
    tar.setProcessChannelMode(QProcess::MergedChannels);
    tar.start();
    if (!tar.waitForStarted()) {
        out->message = QCoreApplication::translate(
                           "karvo::update::SelfUpdater",
                           "Karvo could not run tar to unpack the update (%1); install tar and "
                           "check for updates again.")
                           .arg(tar.errorString());
        return false;
    }
    // The limit is 120000 ms, two minutes. If it runs out, tar is killed when the QProcess is
    // destroyed on return, thus before the caller removes the folder tar was writing to.
    const bool finished = tar.waitForFinished(120000);
    const QByteArray output = tar.readAll();
    if (!finished || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        out->log = QString::fromLocal8Bit(output).trimmed();
        out->message = finished ? unpackFailureMessage(output, prefix)
                                : QCoreApplication::translate(
                                      "karvo::update::SelfUpdater",
                                      "Unpacking the update took over two minutes and was "
                                      "stopped; Karvo was left as it was, so check for updates "
                                      "again later.");
        return false;
    }
    return true;
}

// The files of the unpacked tree, relative to it, or the reason it may not be installed.
std::optional<std::vector<QString>> checkedFiles(const QString& tree, QString* problem) {
    // Judged by relative paths from the tree's real place, which holds even when the prefix or
    // the cache is reached through a link.
    const QString root = QDir(tree).canonicalPath();
    // Qt's iterators pass over a name that is not UTF-8 without a word: walk the bytes first,
    // so that no member goes unchecked.
    std::error_code ec;
    // Links to folders are not followed. An error while opening or stepping ends the loop with
    // `ec` set, and the test after it refuses the tree, so a walk cut short does not pass as a
    // full one.
    for (auto it = std::filesystem::recursive_directory_iterator(native(root).toStdString(), ec);
         !ec && it != std::filesystem::end(it); it.increment(ec)) {
        const QByteArray name = QByteArray::fromStdString(it->path().filename().string());
        // A name that does not survive decoding and encoding again cannot be reached through a
        // QString, and the later steps all use QString paths.
        if (QFile::encodeName(QFile::decodeName(name)) != name) {
            *problem = QStringLiteral("the update holds a name that is not UTF-8: ") +
                       QFile::decodeName(name);
            return std::nullopt;
        }
    }
    if (ec) {
        *problem = QStringLiteral("cannot read the unpacked update: ") +
                   QString::fromStdString(ec.message());
        return std::nullopt;
    }
    std::vector<QString> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // The link test comes first because isFile() and isDir() follow links: a link to a file
        // would otherwise pass as a file.
        const MemberKind kind = info.isSymLink() ? MemberKind::other
                                : info.isFile()  ? MemberKind::file
                                : info.isDir()   ? MemberKind::folder
                                                 : MemberKind::other;
        const QString rel = info.filePath().mid(root.size() + 1);
        if (!info.filePath().startsWith(root + QLatin1Char('/'))) {
            *problem = QStringLiteral("the update holds a path outside its folder: ") + rel;
            return std::nullopt;
        }
        if (auto p = archiveMemberProblem(rel, kind)) {
            *problem = *p;
            return std::nullopt;
        }
        if (kind == MemberKind::file)
            files.push_back(rel);
    }
    if (std::find(files.begin(), files.end(), QStringLiteral("bin/karvo")) == files.end()) {
        *problem = QStringLiteral("the update holds no bin/karvo");
        return std::nullopt;
    }
    // Programs last, so that the new program never starts beside old data; bin/karvo, which
    // decides how an interrupted switch is finished, last of all.
    auto rank = [](const QString& f) {
        return f == QLatin1String("bin/karvo") ? 2 : f.startsWith(QLatin1String("bin/")) ? 1 : 0;
    };
    // With share/a, bin/karvo, bin/helper and lib/b the order becomes lib/b, share/a, bin/helper,
    // bin/karvo: ranks 0, 0, 1, 2, and by name within a rank.
    std::sort(files.begin(), files.end(), [&rank](const QString& a, const QString& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    return files;
}

} // namespace

// Runs the same checks as an install and drops the list of files.
bool checkUnpackedMembers(const QString& tree, QString* error) {
    return checkedFiles(tree, error).has_value();
}

std::optional<QString> archiveMemberProblem(const QString& relativePath, MemberKind kind) {
    if (kind == MemberKind::other)
        return QStringLiteral("the update holds something other than files and folders: ") +
               relativePath;
    // The split shows the bad forms as parts: "/etc/x" and "a//b" have an empty part, "a/../b" has
    // "..". A NUL is refused as well, since the system calls would take the path to end there.
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    const bool leaves =
        relativePath.isEmpty() || std::any_of(parts.begin(), parts.end(), [](auto& p) {
            return p.isEmpty() || p == QLatin1String(".") || p == QLatin1String("..");
        });
    if (leaves || relativePath.contains(QChar(0)))
        return QStringLiteral("the update holds a path outside its folder: ") + relativePath;
    return std::nullopt;
}

// Any replacement must keep to the same contract: zero for success, otherwise errno set, as Switch
// reads errno for its messages and to choose between a link and a copy.
SwitchOps systemSwitchOps() {
    return {[](const char* from, const char* to) { return std::rename(from, to); },
            [](const char* from, const char* to) { return ::link(from, to); }};
}

// It lies inside the prefix so that new/ and old/ are normally on the same file system as the
// targets, which rename() and link() require.
QString switchFolder(const QString& prefix) {
    return prefix + QStringLiteral("/.karvo-update");
}

// Until the journal is written, each failure removes the switch folder and leaves the installed
// files alone. After that, a failure has to be undone file by file.
InstallOutcome installRelease(const QString& archive, const QString& prefix, const QString& version,
                              const InstallProgress& progress, const SwitchOps& ops) {
    InstallOutcome out;
    const QString folder = switchFolder(prefix);
    const QString journalFile = folder + QLatin1Char('/') + journalName;
    auto refuse = [&out](const QString& why) {
        out.message = QCoreApplication::translate(
                          "karvo::update::SelfUpdater",
                          "The update cannot be installed because %1; Karvo was left as it was.")
                          .arg(why);
        return out;
    };
    // The old/ of an unfinished switch may hold the only copies of the previous files, so this
    // test must come before removeTree().
    if (exists(journalFile))
        return refuse(QCoreApplication::translate(
            "karvo::update::SelfUpdater",
            "an earlier update has not ended (restart Karvo to end it)"));
    removeTree(folder);
    if (::mkdir(native(folder).constData(), 0700) != 0 ||
        ::mkdir(native(folder + QStringLiteral("/new")).constData(), 0700) != 0) {
        out.message = QCoreApplication::translate(
                          "karvo::update::SelfUpdater",
                          "Karvo cannot write to %1 (%2), so the update was not installed.")
                          .arg(prefix, systemError(errno));
        return out;
    }
    auto discard = [&folder] { removeTree(folder); };
    // The total is 0 because the number of files is known only after unpacking and checking.
    if (progress)
        progress(0, 0);
    if (!unpack(archive, folder + QStringLiteral("/new"), prefix, &out)) {
        discard();
        return out;
    }
    QString problem;
    const auto files = checkedFiles(folder + QStringLiteral("/new"), &problem);
    if (!files) {
        discard();
        return refuse(problem);
    }

    Journal journal{version, {}};
    for (const QString& rel : *files) {
        const QString target = prefix + QLatin1Char('/') + rel;
        // Found now, while nothing has been switched: rename() cannot put a file over a folder and
        // would fail halfway through.
        if (isFolder(target)) {
            discard();
            return refuse(QCoreApplication::translate("karvo::update::SelfUpdater",
                                                      "%1 is a folder where the update puts a file")
                              .arg(target));
        }
        // For a file at the top of the tree this is ".". The folders are made before the switch
        // because neither link() nor rename() creates them.
        const QString dir = QFileInfo(rel).path();
        if (!QDir().mkpath(prefix + QLatin1Char('/') + dir) ||
            !QDir().mkpath(folder + QStringLiteral("/old/") + dir)) {
            discard();
            out.message = QCoreApplication::translate(
                              "karvo::update::SelfUpdater",
                              "Karvo cannot make folders in %1, so the update was not installed.")
                              .arg(prefix);
            return out;
        }
        // Whether the target existed has to be recorded before switching; afterwards a replaced
        // file and an added one look alike at the target.
        journal.files.push_back({rel, exists(target)});
    }
    // What tar wrote reaches the disk before the journal says it is there.
    if (const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    QString error;
    if (!writeJournal(journalFile, journal, &error)) {
        discard();
        out.message = QCoreApplication::translate(
                          "karvo::update::SelfUpdater",
                          "Karvo cannot write to %1 (%2), so the update was not installed.")
                          .arg(prefix, error);
        return out;
    }

    Switch sw(prefix, ops);
    const int total = static_cast<int>(journal.files.size());
    for (int i = 0; i < total; ++i) {
        if (sw.forward(journal.files[static_cast<size_t>(i)], &error)) {
            if (progress)
                progress(i + 1, total);
            continue;
        }
        out.log = error;
        bool restored = true;
        // Starts at the file that failed, which may have its backup already, and goes on past
        // errors to restore as many as possible. In reverse order the programs return before the
        // data they replaced alongside.
        for (int j = i; j >= 0; --j) {
            QString again;
            if (!sw.back(journal.files[static_cast<size_t>(j)], &again)) {
                restored = false;
                out.log += QStringLiteral("; cannot put back ") + again;
            }
        }
        // end() runs only when everything is back. Otherwise the journal and old/ remain, and
        // recoverSwitch() tries again at the next start.
        out.message = restored && sw.end()
                          ? QCoreApplication::translate(
                                "karvo::update::SelfUpdater",
                                "Karvo %1 could not be installed (%2); the previous files were "
                                "put back, so check for updates again later.")
                                .arg(version, error)
                          : QCoreApplication::translate(
                                "karvo::update::SelfUpdater",
                                "Karvo %1 could not be installed (%2) and not every previous file "
                                "could be put back yet; restart Karvo to finish putting them back.")
                                .arg(version, error);
        return out;
    }
    // The install counts as done even if the journal could not be removed. When the new version
    // starts, recovery finds no file left in new/, so it has only to end the switch.
    sw.end();
    out.ok = true;
    return out;
}

// `detail` is set whenever the result is something other than nothing, and must not be null.
Recovery recoverSwitch(const QString& prefix, const QString& runningVersion, QString* detail,
                       const SwitchOps& ops) {
    const QString folder = switchFolder(prefix);
    const QString journalFile = folder + QLatin1Char('/') + journalName;
    if (!exists(journalFile)) {
        // An unpacking that was stopped, or a switch that ended before its folder was gone.
        if (exists(folder))
            removeTree(folder);
        return Recovery::nothing;
    }
    QString error;
    const std::optional<Journal> journal = readJournal(journalFile, &error);
    if (!journal) {
        *detail = QStringLiteral("the journal of an interrupted update (%1) cannot be read: %2")
                      .arg(journalFile, error);
        return Recovery::failed;
    }
    Switch sw(prefix, ops);
    // bin/karvo is switched last, so if the running program is the journal's version, the files
    // before it are in place and going forward is right. If an older version runs, the switch did
    // not reach bin/karvo and is undone.
    const bool complete = journal->version == runningVersion;
    bool ok = true;
    QStringList problems;
    if (complete) {
        for (const Entry& e : journal->files)
            if (!sw.forward(e, &error)) {
                ok = false;
                problems << error;
            }
    } else {
        // In reverse, as in installRelease(). One failure does not stop the others, and each is
        // kept for the detail.
        for (auto e = journal->files.rbegin(); e != journal->files.rend(); ++e)
            if (!sw.back(*e, &error)) {
                ok = false;
                problems << error;
            }
    }
    // After a failure end() is not called: the journal and the backups must stay for the next
    // start.
    if (!ok || !sw.end()) {
        *detail = QStringLiteral("an interrupted update to %1 could not be %2 (%3); it is tried "
                                 "again at the next start")
                      .arg(journal->version,
                           complete ? QStringLiteral("finished") : QStringLiteral("undone"),
                           problems.join(QStringLiteral("; ")));
        return Recovery::failed;
    }
    *detail = complete
                  ? QStringLiteral("an interrupted update to %1 was finished").arg(journal->version)
                  : QStringLiteral("an interrupted update to %1 was undone; this is %2 again")
                        .arg(journal->version, runningVersion);
    return complete ? Recovery::completed : Recovery::rolledBack;
}

} // namespace karvo::update
