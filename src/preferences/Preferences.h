// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Settings.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace karvo {

// The keys of the user's preferences.
namespace preferenceKey {
inline const QString saveFolderPath = QStringLiteral("saveFolderPath");
inline const QString highlightText = QStringLiteral("highlightText");
inline const QString showInMenuBar = QStringLiteral("showInMenuBar");
// Set once the first plain launch has shown the settings window with its first-run line.
inline const QString hasLaunchedBefore = QStringLiteral("hasLaunchedBefore");
} // namespace preferenceKey

// Where saves go when the user chose no folder: "Screenshots" in the XDG Pictures folder, as
// the desktops keep theirs. It need not exist yet.
QString defaultSaveFolder();
// The default save folder, made when missing; the Pictures folder where it cannot be made,
// and the home folder where there is no Pictures folder either.
QString makeDefaultSaveFolder();

// Typed access to the preferences in one settings file. Nothing here writes a default: every
// reader returns its default when the key is absent or holds another type. When the file cannot
// be parsed or read, or is no regular file, every reader returns its default, one line says so,
// and the file is never written, so that nothing the user wrote in it is lost.
class Preferences final {
public:
    // The application's settings file.
    Preferences();
    explicit Preferences(QString filePath);

    const QString& filePath() const { return path_; }

    // The stored folder when a string is stored, even an empty one; none otherwise.
    std::optional<QString> storedSaveFolderPath() const;
    // The stored folder, else the default one.
    QString saveFolderPath() const;
    bool highlightText() const;
    bool showInMenuBar() const;
    bool hasLaunchedBefore() const;

    // Store the value. False, with the reason in *error, when the file is malformed or cannot
    // be written; it is then left as it was.
    bool setSaveFolderPath(const QString& path, QString* error = nullptr);
    bool setHighlightText(bool on, QString* error = nullptr);
    bool setShowInMenuBar(bool on, QString* error = nullptr);
    bool setHasLaunchedBefore(bool on, QString* error = nullptr);

private:
    // The stored value, or an invalid QVariant when the key is absent or the file unusable.
    QVariant stored(const QString& key) const;
    bool store(const QString& key, const QVariant& value, QString* error);

    QString path_;
};

// A stored Bool as the settings file holds it (true, or the text "true" or "false"); none for
// anything else.
std::optional<bool> storedBool(const QVariant& value);

} // namespace karvo
