// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextRegion.h"
#include "platform/OutcomeServices.h"
#include "preferences/Preferences.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>
#include <optional>

// What leaves the application: crops of a frozen display, clipboard and file PNGs, the names
// and places of saved files, and the text of recognized words.
namespace karvo {

// The part of a top-down bitmap that a pixel rectangle (origin lower left, y up) covers:
// flipped into rows from the top, widened to whole pixels, cut to the bitmap. Empty when
// nothing of it lies on the bitmap.
QRect cropPixelRect(const QSize& bitmapSize, const QRectF& pixelRect);

// The crop of a frozen display image at full pixel resolution: its pixels are exactly the
// bitmap's pixels under `pixelRect`, and its devicePixelRatio is pixels per point
// (|pixelRect| / |pointSize|) so that it keeps its on-screen size. Null when nothing is left.
QImage cropImage(const QImage& displayImage, const QRectF& pixelRect, const QSizeF& pointSize);

// Pixels per point rounded to one decimal: the clipboard PNG says 72 dpi times this.
double clipboardScale(const QImage& image);

// The PNG of a copy (compressed for speed: the user waits for the paste), or empty on failure.
QByteArray clipboardPng(const QImage& image);

// Clears the clipboard and offers these bytes as image/png only. False when there are none;
// the clipboard is then left empty.
bool offerPngOnClipboard(const QByteArray& png, Clipboard& clipboard);

// Both of the above on the calling thread.
bool copyImageToPasteboard(const QImage& image, Clipboard& clipboard);

// The PNG of a saved file (compressed harder than the clipboard's), or empty on failure.
QByteArray pngData(const QImage& image);

// "Karvo 2024-05-01 at 09.05.07.png".
QString screenshotFileName(const QDateTime& time = QDateTime::currentDateTime());

// The "saveFolderPath" preference of the application's settings file when a string is stored,
// even an empty one. Anything else (a list, a size, an unreadable file) counts as none stored.
std::optional<QString> storedSaveFolderPath();

// The folder saves go to: the stored one used unchanged, else the default one, made at its
// first use (makeDefaultSaveFolder). Empty when the stored one cannot be used (empty or relative:
// it would resolve against the working folder).
QString saveFolder(const std::optional<QString>& storedFolder, QString* problem = nullptr);

// `folder` joined with `fileName` (exactly one separator) as a file URL; invalid when the
// folder cannot be used.
QUrl saveFileURL(const std::optional<QString>& storedFolder, const QString& fileName);

// "Karvo ... (n).png" for n >= 2; the name itself for n < 2.
QString numberedFileName(const QString& fileName, int n);

// The first of name, "name (2)", "name (3)"... that `isTaken` does not claim.
QString uniqueFileName(const QString& fileName,
                       const std::function<bool(const QString& fileName)>& isTaken);

// One save request: the file it will write, chosen when the request is made.
struct SaveTarget {
    QString fileName;
    QString baseName; // the name before numbering
    QString folder;   // empty when the save folder cannot be used
    QString problem;  // why not
    QString path() const;
    QUrl url() const;
};

// The target of a save requested at `time`: never the name of an existing file or of one
// that `isReserved` holds for a save still pending.
SaveTarget chooseSaveTarget(const std::optional<QString>& storedFolder, const QDateTime& time,
                            const std::function<bool(const QString& path)>& isReserved);

enum class WriteResult { written, exists, failed };

// Writes through a temporary file in the same folder and moves it into place without ever
// replacing a file: an interrupted or failed write leaves no partial PNG under `path`.
WriteResult writeFileNoReplace(const QString& path, const QByteArray& data, QString* error);

// True when anything has that name, a dangling link too: lstat, never following a link.
bool pathExists(const QString& path);

// The files of pending saves, each held from its request until it exists. The main thread
// reserves at the request; the workers that write move names on and release them. Every
// member may be called from any thread.
class SaveReservations {
public:
    // The target of a save requested at `time` (see chooseSaveTarget), held for it.
    SaveTarget reserve(const std::optional<QString>& storedFolder, const QDateTime& time);
    // Moves `target` on to the first number that is neither on disk nor held, and holds
    // that instead of its old name.
    void moveOn(SaveTarget& target);
    void release(const SaveTarget& target);
    bool holds(const QString& path) const;

private:
    mutable std::mutex mutex_;
    QSet<QString> paths_;
};

struct SaveResult {
    WriteResult result = WriteResult::failed;
    QString error;
    SaveTarget target; // as written: the requested name, or a later number
};

// Writes `data` under the target's name without replacing anything, or under the next free
// number when another program took the name meanwhile; then releases the target's hold.
SaveResult writeSave(const QByteArray& data, SaveTarget target, SaveReservations& held);

// Words grouped into lines by the vertical centre of each word against the one before it
// (at most 0.02 apart), joined by spaces and line feeds, in list order.
QString clipboardText(const TextRegions& words);

void copyTextToPasteboard(const QString& text, Clipboard& clipboard);

} // namespace karvo
