#include "selfupdate/ArchiveInstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace karvo::update {
namespace {

const QString newSuffix = QStringLiteral(".karvo-new");

} // namespace

bool unpackArchive(const QString& archive, const QString& staging, QString* error) {
    if (QFileInfo::exists(staging) || !QDir().mkpath(staging)) {
        *error = QStringLiteral("cannot make a fresh folder ") + staging;
        return false;
    }
    QProcess tar;
    tar.setProgram(QStringLiteral("tar"));
    // Owners and modes as whoever unpacks would get them, never the archive's.
    tar.setArguments({QStringLiteral("-xzf"), archive, QStringLiteral("-C"), staging,
                      QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions")});
    tar.setProcessChannelMode(QProcess::MergedChannels);
    tar.start();
    if (!tar.waitForStarted() || !tar.waitForFinished(120000) ||
        tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        *error = QStringLiteral("cannot unpack the update: ") +
                 QString::fromLocal8Bit(tar.readAll()).trimmed() + tar.errorString();
        return false;
    }
    return checkUnpackedMembers(staging, error);
}

bool checkUnpackedMembers(const QString& staging, QString* error) {
    // Qt's iterators pass over a name that is not UTF-8 without a word: walk the bytes first,
    // so that no member goes unchecked.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             QFile::encodeName(staging).toStdString(), ec);
         !ec && it != std::filesystem::end(it); it.increment(ec)) {
        const QByteArray name = QByteArray::fromStdString(it->path().filename().string());
        if (QFile::encodeName(QFile::decodeName(name)) != name) {
            *error = QStringLiteral("the update holds a name that is not UTF-8: ") +
                     QFile::decodeName(name);
            return false;
        }
    }
    if (ec) {
        *error = QStringLiteral("cannot read the unpacked update: ") +
                 QString::fromStdString(ec.message());
        return false;
    }
    const QString root = QDir(staging).canonicalPath() + QLatin1Char('/');
    int files = 0;
    QDirIterator it(staging, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !(info.isFile() || info.isDir()) ||
            !info.absoluteFilePath().startsWith(root)) {
            *error = QStringLiteral("the update holds something other than files and folders: ") +
                     info.fileName();
            return false;
        }
        files += info.isFile() ? 1 : 0;
    }
    if (!QFileInfo(QDir(staging).filePath(QStringLiteral("bin/karvo"))).isFile()) {
        *error = QStringLiteral("the update holds no bin/karvo");
        return false;
    }
    return files > 0;
}

bool installTree(const QString& staging, const QString& prefix, QString* error) {
    const QDir from(staging);
    std::vector<QString> files;
    QDirIterator it(staging, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.push_back(from.relativeFilePath(it.next()));
    // Programs last, so that the new program never starts beside old data.
    std::stable_sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return !a.startsWith(QLatin1String("bin/")) && b.startsWith(QLatin1String("bin/"));
    });

    const QDir to(prefix);
    std::vector<QString> staged;
    auto discard = [&staged] {
        for (const QString& path : staged)
            QFile::remove(path);
    };
    for (const QString& rel : files) {
        const QString target = to.filePath(rel);
        const QString beside = target + newSuffix;
        QFile::remove(beside);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
            !QFile::copy(from.filePath(rel), beside)) {
            discard();
            *error = QStringLiteral("cannot write ") + beside +
                     QStringLiteral(": the installation is left as it was");
            return false;
        }
        staged.push_back(beside);
    }
    for (const QString& rel : files) {
        const QString target = to.filePath(rel);
        const QByteArray beside = QFile::encodeName(target + newSuffix);
        if (std::rename(beside.constData(), QFile::encodeName(target).constData()) != 0) {
            *error = QStringLiteral("cannot replace ") + target + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(errno));
            discard();
            return false;
        }
    }
    return true;
}

} // namespace karvo::update
