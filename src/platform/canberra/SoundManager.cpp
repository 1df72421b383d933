#include "platform/canberra/SoundManager.h"

#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>

#include <canberra.h>

namespace karvo {
namespace {

constexpr uint32_t kCopySoundId = 1;

// The formats the event-sound readers take.
bool isPlayableSound(const QByteArray& data) {
    const bool wav = data.size() > 44 && data.startsWith("RIFF") && data.mid(8, 4) == "WAVE";
    const bool ogg = data.size() > 28 && data.startsWith("OggS");
    return wav || ogg;
}

} // namespace

SoundManager::SoundManager(QString resource) : resource_(std::move(resource)) {}

SoundManager::~SoundManager() {
    if (audioPlayer_)
        ca_context_destroy(audioPlayer_);
}

void SoundManager::setUp() {
    isSetUp_ = true;
    QFile resource(resource_);
    if (!resource.open(QIODevice::ReadOnly)) {
        printLine(QStringLiteral("Failed to load copy sound asset"));
        return;
    }
    const QByteArray data = resource.readAll();
    auto fail = [](const QString& why) {
        printLine(QStringLiteral("Failed to initialize audio player: ") % why);
    };
    if (!isPlayableSound(data)) {
        fail(QStringLiteral("the sound data is neither WAV nor Ogg"));
        return;
    }
    auto file = std::make_unique<QTemporaryFile>(
        QDir::tempPath() % QStringLiteral("/karvo-copy-XXXXXX.") % QFileInfo(resource_).suffix());
    if (!file->open() || file->write(data) != data.size() || !file->flush()) {
        fail(file->errorString());
        return;
    }
    ca_context* context = nullptr;
    int rc = ca_context_create(&context);
    if (rc == CA_SUCCESS)
        rc = ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Karvo",
                                     CA_PROP_APPLICATION_ID, KARVO_APP_ID,
                                     static_cast<const char*>(nullptr));
    if (rc == CA_SUCCESS)
        rc = ca_context_open(context);
    if (rc != CA_SUCCESS) {
        if (context)
            ca_context_destroy(context);
        fail(QString::fromUtf8(ca_strerror(rc)));
        return;
    }
    file_ = std::move(file);
    audioPlayer_ = context;
}

void SoundManager::playCopySound() {
    if (!isSetUp_)
        setUp();
    if (!audioPlayer_)
        return;
    const QByteArray path = QFile::encodeName(file_->fileName());
    ca_context_cancel(audioPlayer_, kCopySoundId);
    // A failure here (no sound card, sounds switched off) is not retried or reported.
    ca_context_play(audioPlayer_, kCopySoundId, CA_PROP_MEDIA_FILENAME, path.constData(),
                    CA_PROP_EVENT_DESCRIPTION, "Screenshot taken",
                    static_cast<const char*>(nullptr));
}

} // namespace karvo
