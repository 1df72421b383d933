// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/canberra/SoundManager.h"

#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringBuilder>

#include <canberra.h>
#include <dlfcn.h>

namespace karvo {
namespace {

constexpr uint32_t kCopySoundId = 1;

// ALSA's error reports go to stderr unless a handler takes them. On a machine without a sound
// card its driver reports every failed open with lines of its configuration's evaluation,
// while the failure itself reaches us as canberra's result. No ALSA headers needed: the
// handler's signature is part of its stable interface.
extern "C" void dropAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Silences ALSA in this process when canberra's driver has loaded it; nothing otherwise.
void silenceAlsa() {
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&dropAlsaError);
    // Only our own reference: the driver keeps it loaded as long as it needs it.
    ::dlclose(alsa);
}

// The formats the event-sound readers take.
bool isPlayableSound(const QByteArray& data) {
    // "RIFF" stands at offset 0 and "WAVE" at offset 8, with the chunk's length between them. The
    // size test comes first, so data of exactly 44 bytes is refused whatever it holds.
    const bool wav = data.size() > 44 && data.startsWith("RIFF") && data.mid(8, 4) == "WAVE";
    const bool ogg = data.size() > 28 && data.startsWith("OggS");
    return wav || ogg;
}

// The sound server reads a file, not our resources: the sound is written out once and kept.
// A file that is already there with the same bytes is used as it is.
bool cacheSound(const QString& path, const QByteArray& data, QString* error) {
    QFile existing(path);
    // The sizes are compared first, so a file of another length is not read at all.
    if (existing.open(QIODevice::ReadOnly) && existing.size() == data.size() &&
        existing.readAll() == data)
        return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create ") + QFileInfo(path).absolutePath();
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed or
    // interrupted write does not leave half a sound under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString SoundManager::defaultCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) %
           QStringLiteral("/" KARVO_APP_ID);
}

SoundManager::SoundManager(QString resource, QString cacheFolder)
    : resource_(std::move(resource)), cacheFolder_(std::move(cacheFolder)) {}

SoundManager::~SoundManager() {
    if (audioPlayer_)
        ca_context_destroy(audioPlayer_);
}

void SoundManager::releasePlayer() {
    if (!audioPlayer_)
        return;
    ca_context_destroy(audioPlayer_);
    audioPlayer_ = nullptr;
    isSetUp_ = false; // a failed set-up has no player and is never retried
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
    if (!QDir::isAbsolutePath(cacheFolder_)) {
        fail(QStringLiteral("no cache folder (HOME and XDG_CACHE_HOME are unset)"));
        return;
    }
    const QString path = cacheFolder_ % QStringLiteral("/") % QFileInfo(resource_).fileName();
    QString error;
    if (!cacheSound(path, data, &error)) {
        fail(error);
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
    // Each open loads the driver anew, and with it a libasound that has no handler.
    if (rc == CA_SUCCESS)
        silenceAlsa();
    if (rc != CA_SUCCESS) {
        if (context)
            ca_context_destroy(context);
        fail(QString::fromUtf8(ca_strerror(rc)));
        return;
    }
    soundFile_ = QFile::encodeName(path);
    audioPlayer_ = context;
}

void SoundManager::playCopySound() {
    if (!isSetUp_)
        setUp();
    if (!audioPlayer_)
        return;
    ca_context_cancel(audioPlayer_, kCopySoundId);
    // A failure here (no sound card, sounds switched off) is not retried or reported.
    ca_context_play(audioPlayer_, kCopySoundId, CA_PROP_MEDIA_FILENAME, soundFile_.constData(),
                    CA_PROP_EVENT_DESCRIPTION, "Screenshot taken",
                    static_cast<const char*>(nullptr));
}

} // namespace karvo
