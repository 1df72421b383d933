// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutcomeServices.h"

#include <QByteArray>
#include <QString>

struct ca_context;

namespace karvo {

// Plays the copy sound through the desktop's event-sound service. The player is set up on
// the first play; if that fails there is no sound for the rest of the run. The service reads
// the sound from a file in the user's cache folder, written on the first play of the first
// run and kept (never one per run in the temporary folder: a killed run would leave it).
class SoundManager final : public CopySound {
public:
    explicit SoundManager(QString resource = QStringLiteral(":/karvo/sounds/copy.wav"),
                          QString cacheFolder = defaultCacheFolder());
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // From the start every time: a copy sound still playing is cut off.
    void playCopySound() override;
    bool hasAudioPlayer() const { return audioPlayer_ != nullptr; }
    // Ends the player, and with it the sound system's libraries it loaded; the next play
    // makes a new one. A set-up that failed stays failed.
    void releasePlayer();

    // $XDG_CACHE_HOME/app.karvo.Karvo
    static QString defaultCacheFolder();

private:
    void setUp();

    QString resource_;
    QString cacheFolder_;
    bool isSetUp_ = false;
    QByteArray soundFile_;
    ca_context* audioPlayer_ = nullptr;
};

} // namespace karvo
