// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/DisplayScreen.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace karvo {

// The general clipboard; QtClipboard is the program's.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void clear() = 0;
    // Offers exactly one type, image/png, holding these bytes: pasting never encodes again.
    virtual void setPng(const QByteArray& png) = 0;
    virtual void setText(const QString& text) = 0;
};

// A short message near the bottom of a screen; a new one replaces the one on screen.
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    // `screen` absent: the main screen.
    virtual void show(const QString& message, const QString& icon,
                      const std::optional<DisplayScreen>& screen) = 0;
    // Takes the one on screen away at once, without its fade: a capture is about to freeze
    // the screen.
    virtual void dismiss() = 0;
};

// The short sound of a copy; SoundManager is the program's.
class CopySound {
public:
    virtual ~CopySound() = default;
    virtual void playCopySound() = 0;
};

// Announces a saved file; the announcement can reveal it in the file manager.
// NotificationManager is the program's.
class SaveNotifier {
public:
    virtual ~SaveNotifier() = default;
    virtual void notifySaved(const QString& fileName, const QUrl& fileUrl) = 0;
};

} // namespace karvo
