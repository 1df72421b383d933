#include "selfupdate/SelfUpdater.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "platform/PrivateFolder.h"
#include "platform/Scheduler.h"
#include "selfupdate/ArchiveInstall.h"
#include "update/UpdateDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QVersionNumber>

namespace karvo::update {
namespace {

const QString automaticKey = QStringLiteral("automaticallyChecksForUpdates");
const QString lastCheckKey = QStringLiteral("lastCheck");
// Why a reply was stopped by us rather than by the network.
const char* refusalProperty = "karvoRefusal";

QString packageFileName() {
    return QStringLiteral("update.tar.gz");
}

} // namespace

SelfUpdater::SelfUpdater(SelfUpdaterConfig config, UpdateDialogs& dialogs, Scheduler& scheduler,
                         QObject* parent)
    : QObject(parent), config_(std::move(config)), dialogs_(dialogs), scheduler_(scheduler) {
    network_.setStrictTransportSecurityEnabled(true);
}

SelfUpdater::~SelfUpdater() {
    // Replies belong to the network manager; none may report to a half-destroyed updater.
    for (QNetworkReply* reply : {feedReply_.data(), signatureReply_.data(), packageReply_.data()})
        if (reply) {
            reply->disconnect(this);
            reply->abort();
        }
}

void SelfUpdater::start() {
    if (started_)
        return;
    started_ = true;
    scheduler_.singleShot(firstScheduledCheckMs, this, [this] { checkIfDue(); });
    schedule_ = scheduler_.repeating(scheduledCheckTickMs, this, [this] { checkIfDue(); });
}

bool SelfUpdater::automaticallyChecksForUpdates() const {
    const QVariant v = readSettingsFile(config_.stateFile).value(automaticKey);
    if (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return config_.automaticByDefault;
}

void SelfUpdater::setAutomaticallyChecksForUpdates(bool on) {
    QSettings state = settingsFile(config_.stateFile);
    state.setValue(automaticKey, on);
    state.sync();
    if (state.status() != QSettings::NoError)
        printLine(QStringLiteral("Cannot store the automatic update setting in ") +
                  config_.stateFile);
}

void SelfUpdater::checkForUpdates() {
    if (!started_ || phase_ != Phase::idle)
        return; // the running check goes on; its dialog is the answer
    beginCheck(true);
}

void SelfUpdater::checkIfDue() {
    // A build without the release key could only fail, every time: the user's check says why.
    if (!started_ || phase_ != Phase::idle || !automaticallyChecksForUpdates() ||
        config_.publicKey.size() != publicKeyBytes)
        return;
    if (config_.isBusy && config_.isBusy())
        return; // never while a capture is on screen; the next tick tries again
    const QDateTime last = readSettingsFile(config_.stateFile).value(lastCheckKey).toDateTime();
    if (last.isValid() && last.secsTo(config_.now()) < checkIntervalSecs && last <= config_.now())
        return;
    beginCheck(false);
}

QNetworkReply* SelfUpdater::get(const QUrl& url, qint64 limit) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setSslConfiguration(config_.tls.value_or(QSslConfiguration::defaultConfiguration()));
    request.setTransferTimeout(config_.transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString(QStringLiteral("Karvo/") + config_.currentVersion));
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::redirected, this, [reply](const QUrl& to) {
        if (to.scheme() == QLatin1String("https")) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        reply->setProperty(refusalProperty,
                           QStringLiteral("The update server sent Karvo to an address that is "
                                          "not secure (%1): refused.")
                               .arg(to.toString(QUrl::RemoveUserInfo)));
        reply->abort();
    });
    if (limit > 0) {
        auto tooLarge = [reply, limit](qint64 size) {
            if (size <= limit || reply->property(refusalProperty).isValid())
                return;
            reply->setProperty(
                refusalProperty,
                QStringLiteral("The update feed is larger than %1 MB: refused.").arg(limit >> 20));
            reply->abort();
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
            tooLarge(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        });
        connect(reply, &QNetworkReply::downloadProgress, this,
                [tooLarge](qint64 received, qint64) { tooLarge(received); });
    }
    return reply;
}

void SelfUpdater::beginCheck(bool userInitiated) {
    phase_ = Phase::checking;
    userInitiated_ = userInitiated;
    if (userInitiated_)
        dialogs_.showChecking([this] { cancel(); });
    if (config_.feedUrl.scheme() != QLatin1String("https")) {
        fail(QStringLiteral("The update address of this build is not secure (%1): Karvo only "
                            "updates over HTTPS.")
                 .arg(config_.feedUrl.toString()));
        return;
    }
    if (config_.publicKey.size() != publicKeyBytes) {
        fail(QStringLiteral("This build of Karvo has no release key, so it cannot verify "
                            "updates."));
        return;
    }
    QUrl signatureUrl = config_.feedUrl;
    signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
    feedReply_ = get(config_.feedUrl, config_.maxFeedBytes);
    signatureReply_ = get(signatureUrl, config_.maxFeedBytes);
    for (QNetworkReply* reply : {feedReply_.data(), signatureReply_.data()})
        connect(reply, &QNetworkReply::finished, this, [this] {
            if (feedReply_ && feedReply_->isFinished() && signatureReply_ &&
                signatureReply_->isFinished())
                feedArrived();
        });
}

QString SelfUpdater::describeFailure(QNetworkReply* reply, const QString& what) const {
    if (const QVariant refusal = reply->property(refusalProperty); refusal.isValid())
        return refusal.toString();
    const QString host = reply->url().host();
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::SslHandshakeFailedError)
        return QStringLiteral("The secure connection to %1 failed (%2): refused.")
            .arg(host, reply->errorString());
    if (error == QNetworkReply::InsecureRedirectError)
        return QStringLiteral("The update server sent Karvo to an address that is not secure: "
                              "refused.");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error != QNetworkReply::NoError && status == 0)
        return QStringLiteral("Could not get %1 from %2: %3").arg(what, host, reply->errorString());
    if (status != 200)
        return QStringLiteral("The update server answered %1 for %2.")
            .arg(status)
            .arg(reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    return {};
}

void SelfUpdater::feedArrived() {
    QNetworkReply* feedReply = feedReply_;
    QNetworkReply* signatureReply = signatureReply_;
    feedReply->deleteLater();
    signatureReply->deleteLater();
    feedReply_ = nullptr;
    signatureReply_ = nullptr;
    if (phase_ != Phase::checking)
        return; // cancelled
    for (auto [reply, what] : {std::pair{feedReply, QStringLiteral("the update feed")},
                               std::pair{signatureReply, QStringLiteral("its signature")}}) {
        const QString problem = describeFailure(reply, what);
        if (!problem.isEmpty()) {
            fail(problem);
            return;
        }
    }
    QString error;
    const std::optional<Feed> feed =
        readSignedFeed(feedReply->readAll(), signatureReply->readAll(), config_.publicKey, &error);
    if (!feed) {
        fail(QStringLiteral("The update feed cannot be trusted (%1): refused.").arg(error));
        return;
    }
    settingsFile(config_.stateFile).setValue(lastCheckKey, config_.now());

    feed_ = *feed;
    packageUrl_ = config_.feedUrl.resolved(feed_.url);
    if (packageUrl_.scheme() != QLatin1String("https")) {
        fail(QStringLiteral("The update feed names a download that is not secure (%1): refused.")
                 .arg(packageUrl_.toString(QUrl::RemoveUserInfo)));
        return;
    }
    const QVersionNumber offered = QVersionNumber::fromString(feed_.version);
    const QVersionNumber current = QVersionNumber::fromString(config_.currentVersion);
    if (offered.isNull()) {
        fail(QStringLiteral("The update feed's version \"%1\" is not a version number: refused.")
                 .arg(feed_.version));
        return;
    }
    if (offered < current) {
        fail(QStringLiteral("The update feed offers version %1, older than this one (%2): "
                            "refused.")
                 .arg(feed_.version, config_.currentVersion));
        return;
    }
    if (offered == current) {
        if (userInitiated_)
            dialogs_.showUpToDate(config_.currentVersion);
        end(QStringLiteral("up to date"));
        return;
    }
    phase_ = Phase::choosing;
    dialogs_.showUpdateAvailable(feed_.version, config_.currentVersion, feed_.releaseNotes,
                                 [this](bool yes) {
                                     if (phase_ != Phase::choosing)
                                         return;
                                     if (yes)
                                         download();
                                     else
                                         end(QStringLiteral("later"));
                                 });
}

bool SelfUpdater::makeDownloadFolder(QString* error) const {
    const QString dir = config_.downloadFolder;
    QDir().mkpath(QFileInfo(dir).absolutePath());
    if (!verifyPrivateFolder(QFile::encodeName(dir).constData(), true, LooseMode::repair).ok()) {
        *error =
            QStringLiteral("The download folder %1 is not a private folder of this user.").arg(dir);
        return false;
    }
    return true;
}

void SelfUpdater::download() {
    phase_ = Phase::downloading;
    QString error;
    if (!makeDownloadFolder(&error)) {
        fail(error);
        return;
    }
    const QString path = QDir(config_.downloadFolder).filePath(packageFileName());
    QFile::remove(path);
    package_ = std::make_unique<QFile>(path);
    if (!package_->open(QIODevice::WriteOnly | QIODevice::NewOnly,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fail(QStringLiteral("Cannot write the download to %1: %2")
                 .arg(path, package_->errorString()));
        return;
    }
    received_ = 0;
    dialogs_.showProgress(0, feed_.size, [this] { cancel(); });
    packageReply_ = get(packageUrl_, 0);
    QNetworkReply* reply = packageReply_;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { takePackageBytes(reply); });
    connect(reply, &QNetworkReply::finished, this, [this] { downloadFinished(); });
}

void SelfUpdater::takePackageBytes(QNetworkReply* reply) {
    if (!package_ || phase_ != Phase::downloading || reply->property(refusalProperty).isValid())
        return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
        return;
    received_ += static_cast<std::uint64_t>(chunk.size());
    if (received_ > feed_.size) {
        reply->setProperty(refusalProperty,
                           QStringLiteral("The download is larger than the signed feed says "
                                          "(%1 bytes): refused.")
                               .arg(feed_.size));
        reply->abort();
        return;
    }
    if (package_->write(chunk) != chunk.size()) {
        reply->setProperty(refusalProperty, QString(QStringLiteral("Cannot write the download: ") +
                                                    package_->errorString()));
        reply->abort();
        return;
    }
    dialogs_.showProgress(received_, feed_.size, [this] { cancel(); });
}

void SelfUpdater::downloadFinished() {
    QNetworkReply* reply = packageReply_;
    packageReply_ = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (phase_ != Phase::downloading)
        return; // cancelled
    takePackageBytes(reply);
    QString problem = describeFailure(reply, QStringLiteral("the update"));
    if (problem.isEmpty() && received_ != feed_.size)
        problem = QStringLiteral("The download ended after %1 of %2 bytes: refused.")
                      .arg(received_)
                      .arg(feed_.size);
    else if (!problem.isEmpty() && reply->error() != QNetworkReply::NoError &&
             !reply->property(refusalProperty).isValid())
        problem = QStringLiteral("The download stopped after %1 of %2 bytes (%3): refused.")
                      .arg(received_)
                      .arg(feed_.size)
                      .arg(reply->errorString());
    if (problem.isEmpty()) {
        package_->close();
        QString error;
        if (!package_->open(QIODevice::ReadOnly) || !archiveMatches(feed_, *package_, &error))
            problem = QStringLiteral("The downloaded update does not match the signed feed "
                                     "(%1): refused.")
                          .arg(error.isEmpty() ? package_->errorString() : error);
    }
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    install();
}

void SelfUpdater::install() {
    phase_ = Phase::installing;
    const QString archive = package_->fileName();
    package_.reset();
    const QString staging = QDir(config_.downloadFolder).filePath(QStringLiteral("unpacked"));
    QDir(staging).removeRecursively();
    QString error;
    const bool ok = unpackArchive(archive, staging, &error) &&
                    installTree(staging, config_.installPrefix, &error);
    QDir(staging).removeRecursively();
    QFile::remove(archive);
    if (!ok) {
        fail(QStringLiteral("Karvo %1 could not be installed into %2: %3")
                 .arg(feed_.version, config_.installPrefix, error));
        return;
    }
    const QString version = feed_.version;
    end(QStringLiteral("installed ") + version);
    dialogs_.showInstalled(version, [this](bool restart) {
        if (restart && config_.restart)
            config_.restart();
    });
}

void SelfUpdater::cancel() {
    const Phase was = phase_;
    if (was != Phase::checking && was != Phase::downloading)
        return;
    phase_ = Phase::idle;
    for (QNetworkReply* reply : {feedReply_.data(), signatureReply_.data(), packageReply_.data()})
        if (reply)
            reply->abort();
    if (package_) {
        package_->remove();
        package_.reset();
    }
    end(QStringLiteral("cancelled"));
}

void SelfUpdater::fail(const QString& message) {
    // First, so that replies stopped here find nothing left to do.
    phase_ = Phase::idle;
    if (package_) {
        package_->remove();
        package_.reset();
    }
    if (packageReply_)
        packageReply_->abort();
    printLine(QStringLiteral("Update check failed: ") + message);
    if (userInitiated_)
        dialogs_.showError(message);
    end(QStringLiteral("refused: ") + message);
}

void SelfUpdater::end(const QString& outcome) {
    phase_ = Phase::idle;
    if (outcome == QLatin1String("cancelled") || outcome == QLatin1String("later"))
        dialogs_.close();
    Q_EMIT finished(outcome);
}

} // namespace karvo::update
