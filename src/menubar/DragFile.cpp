// SPDX-License-Identifier: GPL-3.0-or-later
#include "menubar/DragFile.h"

#include "platform/PrivateFolder.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace karvo {
namespace {

// Puts the PNG for a file drag into a folder of its own, where it appears under its final name
// only once it is complete. privateDragFolder chooses the folder and ensurePrivateFolder checks
// it; writeDragFile repeats that check before it writes, since time may have passed. Every failure
// stores its reason through `error`, which is written without a null check, so callers must pass a
// real pointer.
QString why(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QString dragFileName(const QDateTime& when) {
    return QStringLiteral("Screenshot ") + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           QStringLiteral(".png");
}

bool ensurePrivateFolder(const QString& path, QString* error) {
    using Problem = FolderCheck::Problem;
    const FolderCheck check =
        verifyPrivateFolder(QFile::encodeName(path).constData(), true, LooseMode::repair);
    switch (check.problem) {
    case Problem::none:
        return true;
    case Problem::symbolicLink:
    case Problem::notFolder:
        *error = path + QStringLiteral(": not a folder of ours");
        break;
    case Problem::otherOwner:
        *error = path + QStringLiteral(": belongs to another user");
        break;
    case Problem::missing: // made just now, gone again
        *error = path + QStringLiteral(": ") + why(ENOENT);
        break;
    // The remaining problems carry an errno value in the check, which supplies the text.
    default:
        *error = path + QStringLiteral(": ") + why(check.error);
        break;
    }
    return false;
}

std::optional<QString> privateDragFolder(QString* error) {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable and one naming a folder that does not exist both lead to the cache
    // location.
    if (base.isEmpty() || !QDir(base).exists())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) {
        *error = QStringLiteral("no runtime or cache folder");
        return std::nullopt;
    }
    // The cache location may not exist yet, and the folder inside it needs a parent.
    QDir().mkpath(base);
    const QString folder = QDir(base).filePath(QStringLiteral(KARVO_APP_ID));
    if (!ensurePrivateFolder(folder, error))
        return std::nullopt;
    return folder;
}

std::optional<QString> writeDragFile(const QString& folder, const QString& name,
                                     const QByteArray& bytes, QString* error) {
    if (!ensurePrivateFolder(folder, error))
        return std::nullopt;
    // The open, rename and unlink below go through this descriptor, so they stay in one folder
    // even if its path is replaced meanwhile.
    const int dir = ::open(QFile::encodeName(folder).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        *error = why(errno);
        return std::nullopt;
    }
    const QByteArray finalName = QFile::encodeName(name);
    QByteArray tmpName;
    int fd = -1;
    // O_EXCL accepts only a new file. If .drag-4321-0.part was left behind, EEXIST leads on to
    // .drag-4321-1.part; any other error ends the search.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmpName = QByteArrayLiteral(".drag-") + QByteArray::number(::getpid()) + '-' +
                  QByteArray::number(attempt) + QByteArrayLiteral(".part");
        fd = ::openat(dir, tmpName.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = why(errno);
        ::close(dir);
        return std::nullopt;
    }
    qsizetype done = 0;
    int writeErr = 0;
    // A write may take fewer bytes than offered: after 60 of 100, the next starts at byte 60. An
    // interrupted one is repeated.
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writeErr = errno;
            break;
        }
        done += n;
    }
    // Closing can report a late write error; an earlier error is kept as the cause.
    if (::close(fd) != 0 && !writeErr)
        writeErr = errno;
    if (!writeErr && ::renameat(dir, tmpName.constData(), dir, finalName.constData()) != 0)
        writeErr = errno;
    // Also reached when the rename failed, so no partial file stays behind.
    if (writeErr)
        ::unlinkat(dir, tmpName.constData(), 0);
    ::close(dir);
    if (writeErr) {
        *error = why(writeErr);
        return std::nullopt;
    }
    return QDir(folder).filePath(name);
}

} // namespace karvo
