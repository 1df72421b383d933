#pragma once

#include "platform/OutcomeServices.h"

#include <QString>
#include <QTemporaryFile>

#include <memory>

struct ca_context;

namespace karvo {

// Plays the copy sound through the desktop's event-sound service. The player is set up on
// the first play; if that fails there is no sound for the rest of the run.
class SoundManager final : public CopySound {
public:
    explicit SoundManager(QString resource = QStringLiteral(":/karvo/sounds/copy.wav"));
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // From the start every time: a copy sound still playing is cut off.
    void playCopySound() override;
    bool hasAudioPlayer() const { return audioPlayer_ != nullptr; }

private:
    void setUp();

    QString resource_;
    bool isSetUp_ = false;
    // The sound server reads a file, not our resources.
    std::unique_ptr<QTemporaryFile> file_;
    ca_context* audioPlayer_ = nullptr;
};

} // namespace karvo
