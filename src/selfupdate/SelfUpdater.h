#pragma once

#include "update/Feed.h"
#include "update/Updater.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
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
    int transferTimeoutMs = 30000;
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

    SelfUpdater(SelfUpdaterConfig config, UpdateDialogs& dialogs, Scheduler& scheduler,
                QObject* parent = nullptr);
    ~SelfUpdater() override;

    void start() override;
    void checkForUpdates() override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool canCheckForUpdates() const override { return started_ && phase_ == Phase::idle; }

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
    void cancel();
    void fail(const QString& message);
    void end(const QString& outcome);
    QNetworkReply* get(const QUrl& url, qint64 limit);
    QString describeFailure(QNetworkReply* reply, const QString& what) const;
    bool makeDownloadFolder(QString* error) const;

    SelfUpdaterConfig config_;
    UpdateDialogs& dialogs_;
    Scheduler& scheduler_;
    QNetworkAccessManager network_;
    bool started_ = false;
    Phase phase_ = Phase::idle;
    bool userInitiated_ = false;
    QPointer<QNetworkReply> feedReply_;
    QPointer<QNetworkReply> signatureReply_;
    QPointer<QNetworkReply> packageReply_;
    Feed feed_;
    QUrl packageUrl_;
    std::unique_ptr<QFile> package_;
    std::uint64_t received_ = 0;
    std::unique_ptr<RepeatingTimer> schedule_;
};

} // namespace karvo::update
