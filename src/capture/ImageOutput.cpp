// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/ImageOutput.h"

#include "core/Geometry.h"
#include "png/PngEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringBuilder>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {
namespace {

// Selections at fractional scales come out as 127.00000000000001 pixels; without this slack
// such noise would widen the crop by a whole column or row.
constexpr double kPixelSlack = 1e-6;

// Words whose centres lie 0.02 apart belong to one line, floating-point noise or not.
constexpr double kLineSlack = 0.02 + 1e-9;

// A file name taken by someone else between the request and the write moves on this far.
constexpr int kMaxRenames = 100;

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Trailing slashes come off before one is put back, so "/tmp//" and "a.png" give "/tmp/a.png". The
// size check keeps the root folder as "/", giving "/a.png". An empty folder would also give
// "/a.png", a file in the root, so callers rule out an empty folder first.
QString joinPath(const QString& folder, const QString& name) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    if (f.endsWith(u'/'))
        return f + name;
    return f % u'/' % name;
}

// write may accept only part of the data, so the loop moves on by what was taken, and a call
// interrupted by a signal is repeated. On false, errno still holds the reason for the caller to
// read.
bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QRect cropPixelRect(const QSize& bitmapSize, const QRectF& pixelRect) {
    const QRectF p = geom::standardized(pixelRect);
    // NaN passes the comparisons with zero, and converting NaN or infinity to int further down
    // would be undefined, hence the explicit finite checks.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.width()) ||
        !std::isfinite(p.height()) || p.width() <= 0 || p.height() <= 0)
        return {};
    // Flips the origin from lower left to upper left: in a bitmap 100 rows high, y 10 with height
    // 20 gives top 70, so rows 70 to 89 are cut.
    const double top = bitmapSize.height() - p.y() - p.height();
    const double x0 = std::max(std::floor(p.x() + kPixelSlack), 0.0);
    const double y0 = std::max(std::floor(top + kPixelSlack), 0.0);
    // The slack pulls the far edge in before rounding up: x 10 with width 127.00000000000001 ends
    // at column 137, where a plain ceil could give 138.
    const double x1 = std::min(std::ceil(p.x() + p.width() - kPixelSlack),
                               static_cast<double>(bitmapSize.width()));
    const double y1 = std::min(std::ceil(top + p.height() - kPixelSlack),
                               static_cast<double>(bitmapSize.height()));
    // Clamping makes the edges meet or cross when the rectangle lies wholly outside the bitmap.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                 static_cast<int>(y1 - y0));
}

QImage cropImage(const QImage& displayImage, const QRectF& pixelRect, const QSizeF& pointSize) {
    if (displayImage.isNull())
        return {};
    const double pointWidth = std::abs(pointSize.width());
    const double pointHeight = std::abs(pointSize.height());
    // Written as a negated comparison so that NaN is refused along with zero.
    if (!(pointWidth > 0) || !(pointHeight > 0))
        return {};
    const QRect cut = cropPixelRect(displayImage.size(), pixelRect);
    if (cut.isEmpty())
        return {};
    // A whole-display selection shares the frozen pixels instead of copying 30 MB.
    QImage out = cut == displayImage.rect() ? displayImage : displayImage.copy(cut);
    if (out.isNull())
        return {};
    // The scale comes from the requested rectangle, not from the cut one. A selection 200 pixels
    // wide over 100 points keeps scale 2 even if the bitmap's edge trims it to 150 pixels.
    const double scale = std::abs(pixelRect.width()) / pointWidth;
    out.setDevicePixelRatio(std::isfinite(scale) && scale > 0 ? scale : 1.0);
    return out;
}

// An image 250 pixels wide and 200 points wide has the ratio 1.25, which rounds to 1.3. A null
// image has no width in points and gets 1.0, which also avoids a division by zero.
double clipboardScale(const QImage& image) {
    const double pointWidth = image.deviceIndependentSize().width();
    if (!(pointWidth > 0))
        return 1.0;
    const double pixelWidth = image.isNull() ? std::trunc(pointWidth) : image.width();
    return std::round(pixelWidth / pointWidth * 10.0) / 10.0;
}

QByteArray clipboardPng(const QImage& image) {
    if (image.isNull())
        return {};
    // Level 1: the user is waiting for the paste; the bands run on every core.
    return png::encode(image, {clipboardScale(image), 1, 0});
}

bool offerPngOnClipboard(const QByteArray& png, Clipboard& clipboard) {
    // Clearing comes before the check, so after a failed encode a paste yields nothing instead of
    // the previous content, which could pass for the new capture.
    clipboard.clear();
    if (png.isEmpty())
        return false;
    clipboard.setPng(png);
    return true;
}

bool copyImageToPasteboard(const QImage& image, Clipboard& clipboard) {
    return offerPngOnClipboard(clipboardPng(image), clipboard);
}

QByteArray pngData(const QImage& image) {
    if (image.isNull())
        return {};
    return png::encode(image, {clipboardScale(image), 6, 0});
}

// The quotes keep "at" literal; Qt would otherwise read its letters as format codes. The name is
// only precise to the second, so two captures within one second start from the same name and rely
// on numbering to differ.
QString screenshotFileName(const QDateTime& time) {
    return QStringLiteral("Karvo ") % time.toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")) %
           QStringLiteral(".png");
}

std::optional<QString> storedSaveFolderPath() {
    return Preferences().storedSaveFolderPath();
}

// No stored folder and an empty stored one are different cases: the first selects the default, the
// second is an error. Whether a stored folder exists is not checked here; a missing one surfaces
// later, when writeFileNoReplace cannot create its temporary file.
QString saveFolder(const std::optional<QString>& storedFolder, QString* problem) {
    if (!storedFolder)
        return makeDefaultSaveFolder();
    if (storedFolder->isEmpty()) {
        if (problem)
            *problem = QStringLiteral("No save folder is set");
        return {};
    }
    if (!QDir::isAbsolutePath(*storedFolder)) {
        if (problem)
            *problem = QStringLiteral("The save folder is not an absolute path: ") % *storedFolder;
        return {};
    }
    return *storedFolder;
}

QUrl saveFileURL(const std::optional<QString>& storedFolder, const QString& fileName) {
    const QString folder = saveFolder(storedFolder);
    if (folder.isEmpty())
        return {};
    return QUrl::fromLocalFile(joinPath(folder, fileName));
}

QString numberedFileName(const QString& fileName, int n) {
    if (n < 2)
        return fileName;
    const QString suffix = QStringLiteral(".png");
    // The number goes before the extension: "a.png" with 2 becomes "a (2).png". The match is
    // case-sensitive, so "a.PNG" becomes "a.PNG (2)".
    const QString stem = fileName.endsWith(suffix) ? fileName.chopped(suffix.size()) : fileName;
    const QString ext = fileName.endsWith(suffix) ? suffix : QString();
    return stem % QStringLiteral(" (") % QString::number(n) % u')' % ext;
}

QString uniqueFileName(const QString& fileName,
                       const std::function<bool(const QString& fileName)>& isTaken) {
    // Starts at 1, which stands for the plain name. There is no upper limit: the loop ends only
    // when isTaken answers false.
    for (int n = 1;; ++n) {
        QString candidate = numberedFileName(fileName, n);
        if (!isTaken(candidate))
            return candidate;
    }
}

QString SaveTarget::path() const {
    return folder.isEmpty() ? QString() : joinPath(folder, fileName);
}

QUrl SaveTarget::url() const {
    return folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(path());
}

SaveTarget chooseSaveTarget(const std::optional<QString>& storedFolder, const QDateTime& time,
                            const std::function<bool(const QString& path)>& isReserved) {
    SaveTarget target;
    // The name first: it carries the time of the request.
    const QString name = screenshotFileName(time);
    target.baseName = name;
    target.folder = saveFolder(storedFolder, &target.problem);
    if (target.folder.isEmpty()) {
        target.fileName = name;
        return target;
    }
    // Held names are tested before the disk, because a pending save has no file there yet. The
    // answer holds only for this moment; another program may still take the name before the write,
    // which writeSave deals with.
    target.fileName = uniqueFileName(name, [&](const QString& candidate) {
        const QString path = joinPath(target.folder, candidate);
        return (isReserved && isReserved(path)) || pathExists(path);
    });
    return target;
}

bool pathExists(const QString& path) {
    struct stat st {};
    // lstat: a dangling link still owns the name, and a write there would fail.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

SaveTarget SaveReservations::reserve(const std::optional<QString>& storedFolder,
                                     const QDateTime& time) {
    // One lock covers both choosing and inserting. If it were released in between, two requests of
    // the same second could both get the plain name; as it is, the second gets "(2)". The lambda
    // reads paths_ directly because holds() would lock the same non-recursive mutex again.
    const std::lock_guard lock(mutex_);
    SaveTarget target = chooseSaveTarget(
        storedFolder, time, [this](const QString& path) { return paths_.contains(path); });
    if (!target.folder.isEmpty())
        paths_.insert(target.path());
    return target;
}

void SaveReservations::moveOn(SaveTarget& target) {
    const std::lock_guard lock(mutex_);
    paths_.remove(target.path());
    // Counting restarts from the base name, so a target already at "(2)" moves to "(3)" and not to
    // "(2) (2)". The target needs a usable folder, which writeSave has checked before it calls
    // this.
    target.fileName = uniqueFileName(target.baseName, [&](const QString& name) {
        const QString path = joinPath(target.folder, name);
        return paths_.contains(path) || pathExists(path);
    });
    paths_.insert(target.path());
}

void SaveReservations::release(const SaveTarget& target) {
    const std::lock_guard lock(mutex_);
    paths_.remove(target.path());
}

bool SaveReservations::holds(const QString& path) const {
    const std::lock_guard lock(mutex_);
    return paths_.contains(path);
}

SaveResult writeSave(const QByteArray& data, SaveTarget target, SaveReservations& held) {
    SaveResult save;
    // Such a target was never put in the reservations, so there is nothing to release, and the
    // result keeps its default of failed.
    if (target.folder.isEmpty()) {
        save.error = target.problem;
        save.target = target;
        return save;
    }
    for (int attempt = 1;; ++attempt) {
        // Each round writes the whole data to a new temporary file. With a limit of 100 renames
        // there are at most 101 rounds; the last one gives up instead of moving on.
        save.result = writeFileNoReplace(target.path(), data, &save.error);
        if (save.result != WriteResult::exists)
            break;
        // Another program took the name after the request: never replace its file.
        if (attempt > kMaxRenames) {
            save.result = WriteResult::failed;
            // writeFileNoReplace leaves the error text alone when it reports exists, so the text
            // has to be set here.
            save.error = QStringLiteral("File exists");
            break;
        }
        held.moveOn(target);
    }
    // Written, the file itself keeps the name from now on; failed, the name is free again.
    held.release(target);
    save.target = target;
    return save;
}

// The data is written, flushed and closed under the temporary name before the final name appears.
// Each failure after the file is created removes it, and the error text is set only for failed,
// not for exists.
WriteResult writeFileNoReplace(const QString& path, const QByteArray& data, QString* error) {
    auto fail = [error](int code) {
        if (error)
            *error = errnoText(code);
        return WriteResult::failed;
    };
    const QFileInfo info(path);
    const QByteArray finalName = QFile::encodeName(path);
    // A hidden name beside the target, so the move stays on one file system. Made with the
    // user's usual file mode (0666 less the umask), as any saved file.
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempName = QFile::encodeName(
            joinPath(info.path(), QStringLiteral(".") % info.fileName() % u'.' %
                                      QString::number(QRandomGenerator::global()->generate(), 36)));
        // O_EXCL makes open refuse a name already in use, so no other file is overwritten. Only
        // that refusal leads to another random name, up to 16 tries; other errors end the loop at
        // once.
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(errno);
    if (!writeAll(fd, data) || ::fdatasync(fd) != 0) {
        // Saved first, because close and unlink may overwrite errno.
        const int code = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(code);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        return fail(code);
    }
    // Into place without replacing: rename that refuses an existing name, or where the file
    // system cannot do that, a hard link (which refuses it too) and an unlink.
    int rc = ::renameat2(AT_FDCWD, tempName.constData(), AT_FDCWD, finalName.constData(),
                         RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // After the link both names refer to the same file, so removing the temporary one leaves
        // the saved file in place. If the link fails, its errno replaces that of the rename and is
        // judged below.
        rc = ::link(tempName.constData(), finalName.constData());
        if (rc == 0)
            ::unlink(tempName.constData());
    }
    if (rc != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        if (code == EEXIST)
            return WriteResult::exists;
        return fail(code);
    }
    return WriteResult::written;
}

QString clipboardText(const TextRegions& words) {
    QStringList lines;
    QStringList line;
    std::optional<double> previousCentre;
    for (const TextRegion& word : words) {
        const double centre = word.boundingBox.y() + word.boundingBox.height() / 2.0;
        // The comparison is with the previous word, not with the first of the line, so a slanted
        // line stays whole: centres 0.50, 0.515 and 0.53 form one line although its ends are 0.03
        // apart. Words are not sorted, so the list must already be in reading order.
        if (previousCentre && std::abs(centre - *previousCentre) > kLineSlack && !line.isEmpty()) {
            lines.append(line.join(u' '));
            line.clear();
        }
        line.append(word.text);
        previousCentre = centre;
    }
    if (!line.isEmpty())
        lines.append(line.join(u' '));
    return lines.join(u'\n');
}

// Unlike the image path, this has no check for empty content: empty text also clears the clipboard
// and is passed on.
void copyTextToPasteboard(const QString& text, Clipboard& clipboard) {
    clipboard.clear();
    clipboard.setText(text);
}

} // namespace karvo
