// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/OutcomeFakes.h"

namespace karvo::test {

// Records what the code under test asks of its clipboard, toast, sound, notification and text
// recognition services, so a test can read back the values and, through the log, their order.
// OutcomeRig::environment() hands out pointers to these fakes, with callbacks that reach back into
// the rig. Recognition does not simply record and return: its future stays open until the test
// calls finish().
void FakeClipboard::clear() {
    png.clear();
    text.clear();
    isEmpty = true;
    log_->append(QStringLiteral("clipboard:clear"));
}

void FakeClipboard::setPng(const QByteArray& bytes) {
    png = bytes;
    isEmpty = false;
    log_->append(QStringLiteral("clipboard:png"));
}

void FakeClipboard::setText(const QString& t) {
    text = t;
    isEmpty = false;
    log_->append(QStringLiteral("clipboard:text"));
}

void FakeToast::show(const QString& message, const QString& icon,
                     const std::optional<DisplayScreen>& screen) {
    shown.push_back({message, icon, screen ? screen->name : QString()});
    log_->append(QStringLiteral("toast:") + message);
}

void FakeToast::dismiss() {
    log_->append(QStringLiteral("toast:dismiss"));
}

QStringList FakeToast::messages() const {
    QStringList list;
    for (const ShownToast& t : shown)
        list.append(t.message);
    return list;
}

void FakeSound::playCopySound() {
    ++plays;
    log_->append(QStringLiteral("sound"));
}

void FakeNotifier::notifySaved(const QString& fileName, const QUrl& fileUrl) {
    posted.push_back({fileName, fileUrl});
    log_->append(QStringLiteral("notify:") + fileName);
}

QFuture<TextRegions> FakeOCR::recognizeText(const QImage& image, std::stop_token stop) {
    // Each request adds one entry to all three vectors, so one index names the same request in
    // images, stops_ and promises_.
    images.push_back(image);
    stops_.push_back(std::move(stop));
    promises_.push_back(std::make_unique<QPromise<TextRegions>>());
    promises_.back()->start();
    return promises_.back()->future();
}

void FakeOCR::finish(size_t index, const TextRegions& words) {
    QPromise<TextRegions>& promise = *promises_.at(index);
    promise.addResult(words);
    promise.finish();
    drainEvents();
}

size_t FakeOCR::pending() const {
    // Counts open promises: after three requests with only the second finished, this gives 2.
    return static_cast<size_t>(std::count_if(promises_.begin(), promises_.end(),
                                             [](auto& p) { return !p->future().isFinished(); }));
}

bool FakeOCR::isCanceled(size_t index) const {
    // A stop request only sets the token. The promise stays open, and counted by pending(), until
    // finish() is called.
    return stops_.at(index).stop_requested();
}

TextRegion word(const QString& text, double x, double midY) {
    // Half the height is taken off to centre the box: `midY` 0.5 gives 0.48 to 0.52.
    return TextRegion{text, QRectF(x, midY - 0.02, 0.1, 0.04)};
}

OutcomeRig::OutcomeRig() = default;

CaptureEnvironment OutcomeRig::environment() {
    CaptureEnvironment env = CaptureRig::environment();
    env.clipboard = &clipboard;
    env.toast = &toast;
    env.sound = &sound;
    env.notifications = &notifier;
    env.ocr = &ocr;
    // The callbacks hold the rig's address, so the rig must stay in place as long as they can run.
    // Folder and clock are read at each call, so a test may change them afterwards.
    env.showPreview = [this](const QImage& image, const QByteArray& png, int seconds) {
        previews.push_back({image, png, seconds});
        log->append(QStringLiteral("preview"));
    };
    env.hidePreview = [this] { log->append(QStringLiteral("preview:hide")); };
    env.saveFolderPath = [this] { return storedFolder; };
    env.now = [this] { return clockTime; };
    return env;
}

} // namespace karvo::test
