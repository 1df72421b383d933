// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace karvo {

// "Screenshot 2026-12-18-193012.png": the name a drop target sees.
QString dragFileName(const QDateTime& when);

// The folder of the drag files: $XDG_RUNTIME_DIR/app.karvo.Karvo (else the cache folder),
// ours alone. Made with mode 0700 when missing; a symbolic link, someone else's folder or
// one that others may enter is refused, with the reason in `error`.
std::optional<QString> privateDragFolder(QString* error);
// The same checks for a given folder, made if missing (the parent must exist).
bool ensurePrivateFolder(const QString& path, QString* error);

// Writes the bytes to `name` in the private folder: into a new file first, then renamed over
// any earlier one, so that a reader sees the old file or the whole new one. The file's path,
// or nothing with the reason in `error`.
std::optional<QString> writeDragFile(const QString& folder, const QString& name,
                                     const QByteArray& bytes, QString* error);

} // namespace karvo
