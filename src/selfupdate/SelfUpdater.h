// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "selfupdate/ArchiveInstall.h"
#include "update/Feed.h"
#include "update/Updater.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace karvo {
class Scheduler;
class RepeatingTimer;
} // namespace karvo

namespace karvo::update {

class UpdateDialogs;

struct SelfUpdaterConfig {
    QUrl feedUrl;         // https; the signature is at the same address plus ".sig"
    QByteArray publicKey; // the release key, 32 bytes; anything else refuses every feed
    QString currentVersion;
    QString installPrefix;  // where the release archive unpacks: ~/.local
    QString downloadFolder; // private to the user; made 0700
    QString stateFile;      // the automatic setting and the last check
    bool automaticByDefault = true;
    // None: the system's, read at the first request. Making any configuration loads the TLS
    // libraries (megabytes that would stay mapped from the start on).
    std::optional<QSslConfiguration> tls;
    std::function<bool()> isBusy; // a capture runs: no scheduled check now
    std::function<void()> restart;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    qint64 maxFeedBytes = 1 << 20;
    int transferTimeoutMs = 30000; // without a byte, a transfer ends
    // However slowly the bytes come, a transfer ends at its deadline: the feed and its
    // signature at feedDeadlineMs, the archive after the time it takes at the slowest rate
    // still accepted, or at the floor when that is longer.
    int feedDeadlineMs = 30000;
    int archiveDeadlineFloorMs = 120000;
    qint64 archiveSlowestBytesPerSecond = qint64{32} * 1024;
    SwitchOps switchOps = systemSwitchOps();
};

// Karvo's own updater for self-installed copies: a signed feed over HTTPS names the newest
// release; its archive is downloaded into the private folder, checked against the signed size
// and SHA-256, unpacked there and only then put into the installation prefix.
class SelfUpdater final : public QObject, public Updater {
    Q_OBJECT
public:
    enum class Phase { idle, checking, choosing, downloading, installing };
    static constexpr int firstScheduledCheckMs = 60 * 1000;
    static constexpr int scheduledCheckTickMs = 10 * 60 * 1000;
    static constexpr qint64 checkIntervalSecs = qint64{24} * 60 * 60;
    // After a failed check the next is an hour later, after more failures a day later.
    static constexpr qint64 firstRetrySecs = qint64{60} * 60;

    SelfUpdater(SelfUpdaterConfig config, UpdateDialogs& dialogs, Scheduler& scheduler,
                QObject* parent = nullptr);
    ~SelfUpdater() override;

    void start() override;
    void checkForUpdates() override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    // A scheduled check that is still fetching the feed gives way to the user's.
    bool canCheckForUpdates() const override {
        return started_ &&
               (phase_ == Phase::idle || (phase_ == Phase::checking && !userInitiated_));
    }

    // A scheduled check when one is due: no dialog unless an update is found.
    void checkIfDue();
    Phase phase() const { return phase_; }

Q_SIGNALS:
    // Each check's end, in words, for the log and tests.
    void finished(const QString& outcome);

private:
    void beginCheck(bool userInitiated);
    void feedArrived();
    void download();
    void takePackageBytes(QNetworkReply* reply);
    void downloadFinished();
    void install();
    void installEnded();
    void showInstallProgress();
    void cancel();
    void fail(const QString& message);
    void end(const QString& outcome);
    // The check reached an answer: the next scheduled one is a day later.
    void recordCheck();
    void dropTransfers();
    void closePackage(bool remove);
    void armDeadline(qint64 ms, const QString& message);
    QNetworkReply* get(const QUrl& url, qint64 limit);
    QString describeFailure(QNetworkReply* reply) const;
    bool makeDownloadFolder(QString* error) const;

    SelfUpdaterConfig config_;
    UpdateDialogs& dialogs_;
    Scheduler& scheduler_;
    QNetworkAccessManager network_;
    bool started_ = false;
    Phase phase_ = Phase::idle;
    bool userInitiated_ = false;
    bool feedRead_ = false;
    // Each transfer's number: a deadline set for an earlier one does nothing.
    quint64 attempt_ = 0;
    int failures_ = 0; // checks failed in a row
    QDateTime lastFailure_;
    QPointer<QNetworkReply> feedReply_;
    QPointer<QNetworkReply> signatureReply_;
    QPointer<QNetworkReply> packageReply_;
    Feed feed_;
    QUrl packageUrl_;
    QString packagePath_;
    int packageFd_ = -1;
    std::uint64_t received_ = 0;
    std::unique_ptr<RepeatingTimer> schedule_;
    // The install takes seconds (unpacking, renaming); its own thread keeps the shared pool free.
    QThreadPool installPool_;
    QFutureWatcher<InstallOutcome> installWatcher_;
};

} // namespace karvo::update
