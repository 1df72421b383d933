// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/OutcomeServices.h"
#include "support/CaptureFakes.h"
#include "text/OCRService.h"

#include <QImage>
#include <QPromise>
#include <QUrl>

#include <memory>
#include <vector>

namespace karvo::test {

// Every fake below appends what it was asked to do to the rig's shared log, so a test can
// check the order of feedback, clipboard writes and overlays leaving ("dismiss:M").
class FakeClipboard final : public Clipboard {
public:
    explicit FakeClipboard(EventLog log) : log_(std::move(log)) {}
    void clear() override;
    void setPng(const QByteArray& png) override;
    void setText(const QString& text) override;

    QByteArray png;
    QString text;
    bool isEmpty = true;

private:
    EventLog log_;
};

struct ShownToast {
    QString message;
    QString icon;
    QString screen; // empty: none given, the main screen
};

class FakeToast final : public ToastPresenter {
public:
    explicit FakeToast(EventLog log) : log_(std::move(log)) {}
    void show(const QString& message, const QString& icon,
              const std::optional<DisplayScreen>& screen) override;
    void dismiss() override;
    std::vector<ShownToast> shown;
    QStringList messages() const;

private:
    EventLog log_;
};

class FakeSound final : public CopySound {
public:
    explicit FakeSound(EventLog log) : log_(std::move(log)) {}
    void playCopySound() override;
    int plays = 0;

private:
    EventLog log_;
};

struct PostedNotification {
    QString fileName;
    QUrl fileUrl;
};

class FakeNotifier final : public SaveNotifier {
public:
    explicit FakeNotifier(EventLog log) : log_(std::move(log)) {}
    void notifySaved(const QString& fileName, const QUrl& fileUrl) override;
    std::vector<PostedNotification> posted;

private:
    EventLog log_;
};

// Recognitions stay pending until the test finishes them, in any order.
class FakeOCR final : public OCRService {
public:
    using OCRService::recognizeText;
    QFuture<TextRegions> recognizeText(const QImage& image, std::stop_token stop) override;
    void finish(size_t index, const TextRegions& words);
    std::vector<QImage> images; // what each request was given
    size_t pending() const;
    // Whether the caller asked that request to stop.
    bool isCanceled(size_t index) const;

private:
    std::vector<std::unique_ptr<QPromise<TextRegions>>> promises_;
    std::vector<std::stop_token> stops_;
};

// A word with its normalized box: centre at `midY`, a little wide and 0.04 high.
TextRegion word(const QString& text, double x, double midY);

// The capture rig with every outcome service faked; the stored save folder and the clock of
// file names are the test's to set.
struct OutcomeRig : CaptureRig {
    OutcomeRig();
    CaptureEnvironment environment();

    FakeClipboard clipboard{log};
    FakeToast toast{log};
    FakeSound sound{log};
    FakeNotifier notifier{log};
    FakeOCR ocr;
    std::optional<QString> storedFolder;
    QDateTime clockTime = QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7));
    struct Preview {
        QImage image;
        QByteArray png;
        int seconds;
    };
    std::vector<Preview> previews;
};

} // namespace karvo::test
