// SPDX-License-Identifier: GPL-3.0-or-later
#include "selfupdate/SelfUpdater.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "platform/PrivateFolder.h"
#include "platform/Scheduler.h"
#include "selfupdate/UpdateMessages.h"
#include "update/UpdateDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QVersionNumber>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace karvo::update {
namespace {

// Drives a self-update from a timer tick or a user's request to the renamed files. A check fetches
// the feed and its signature together, and once both have passed, the version is compared, the
// user is asked, the archive is streamed to disk and installRelease runs on a worker thread.
// phase_ says which step owns the object: late callbacks compare it and do nothing when it has
// moved on, while attempt_ does the same for deadlines. Failures in these steps go through fail(),
// and every run closes in end(), which returns to idle and emits finished. start() must come
// first, since checks are ignored until then.
const QString automaticKey = QStringLiteral("automaticallyChecksForUpdates");
const QString lastCheckKey = QStringLiteral("lastCheck");
// Why a reply was stopped by us rather than by the network.
const char* refusalProperty = "karvoRefusal";

// One fixed name, so a new download replaces whatever an earlier run left behind.
QString packageFileName() {
    return QStringLiteral("update.tar.gz");
}

} // namespace

SelfUpdater::SelfUpdater(SelfUpdaterConfig config, UpdateDialogs& dialogs, Scheduler& scheduler,
                         QObject* parent)
    : QObject(parent), config_(std::move(config)), dialogs_(dialogs), scheduler_(scheduler) {
    network_.setStrictTransportSecurityEnabled(true);
    // One thread, so two installs can't overlap in the same switch folder.
    installPool_.setMaxThreadCount(1);
    connect(&installWatcher_, &QFutureWatcherBase::finished, this, &SelfUpdater::installEnded);
    // Both progress signals lead to one slot that reads value and maximum together, so the order
    // in which they arrive doesn't matter.
    connect(&installWatcher_, &QFutureWatcherBase::progressValueChanged, this,
            &SelfUpdater::showInstallProgress);
    connect(&installWatcher_, &QFutureWatcherBase::progressRangeChanged, this,
            &SelfUpdater::showInstallProgress);
}

SelfUpdater::~SelfUpdater() {
    // Replies belong to the network manager; none may report to a half-destroyed updater.
    for (QNetworkReply* reply : {feedReply_.data(), signatureReply_.data(), packageReply_.data()})
        if (reply) {
            // Disconnected before the abort, because abort() emits finished at once and would
            // otherwise run feedArrived or downloadFinished from inside the destructor.
            reply->disconnect(this);
            reply->abort();
        }
    // A switch that has begun is let to end: stopped, it would be undone only at the next start.
    installWatcher_.disconnect(this);
    // Blocks until the worker is done. closePackage must stay after it: it deletes the archive,
    // which the worker may still have to unpack.
    installWatcher_.waitForFinished();
    closePackage(true);
}

void SelfUpdater::start() {
    if (started_)
        return;
    started_ = true;
    QString detail;
    // Recovery runs before any check is scheduled, so a switch left over from the last run is
    // settled before a new one can start. It compares the journal with the running version, which
    // is why currentVersion is passed.
    if (recoverSwitch(config_.installPrefix, config_.currentVersion, &detail, config_.switchOps) !=
        Recovery::nothing)
        printLine(QStringLiteral("Update: ") + detail);
    scheduler_.singleShot(firstScheduledCheckMs, this, [this] { checkIfDue(); });
    schedule_ = scheduler_.repeating(scheduledCheckTickMs, this, [this] { checkIfDue(); });
}

bool SelfUpdater::automaticallyChecksForUpdates() const {
    const QVariant v = readSettingsFile(config_.stateFile).value(automaticKey);
    // The value may come back as a bool or as text, depending on how it was stored; both turn into
    // "true" or "false" here. Anything else, such as 1 or "yes", falls through to the build's
    // default.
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
    // setValue only changes memory. Without the sync, status() would be read before the write was
    // tried and a failure would go unreported.
    state.sync();
    if (state.status() != QSettings::NoError)
        printLine(QStringLiteral("Cannot store the automatic update setting in ") +
                  config_.stateFile);
}

void SelfUpdater::checkForUpdates() {
    if (!started_)
        return;
    // A scheduled check shows nothing and may hang on a slow server: the user's takes its
    // place and shows its dialog.
    if (phase_ == Phase::checking && !userInitiated_) {
        // dropTransfers disconnects the old replies before aborting them, so the scheduled check
        // ends without fail() or end(): no failure is counted and finished is not emitted for it.
        dropTransfers();
        phase_ = Phase::idle;
    }
    if (phase_ != Phase::idle)
        return; // the running check goes on; its dialog is the answer
    beginCheck(true);
}

// Runs on each tick and starts a check only when all conditions hold. The tick is just a chance to
// check; the real spacing comes from the stored time of the last completed check and from the
// failures counted in memory.
void SelfUpdater::checkIfDue() {
    // A build without the release key could only fail, every time: the user's check says why.
    if (!started_ || phase_ != Phase::idle || !automaticallyChecksForUpdates() ||
        config_.publicKey.size() != publicKeyBytes)
        return;
    if (config_.isBusy && config_.isBusy())
        return; // never while a capture is on screen; the next tick tries again
    const QDateTime now = config_.now();
    // After one failure the wait is firstRetrySecs, after two or more in a row the full interval.
    // failures_ isn't stored, so a restart clears the wait. A lastFailure_ later than now means
    // the clock was set back, and it is ignored rather than blocking checks until that time comes
    // round again.
    if (failures_ > 0 && lastFailure_.isValid() && lastFailure_ <= now &&
        lastFailure_.secsTo(now) < (failures_ == 1 ? firstRetrySecs : checkIntervalSecs))
        return;
    const QDateTime last = readSettingsFile(config_.stateFile).value(lastCheckKey).toDateTime();
    // A time stored in the future doesn't count either: if the clock ran a year ahead during the
    // last check and was then corrected, the check is due now, not in a year.
    if (last.isValid() && last.secsTo(now) < checkIntervalSecs && last <= now)
        return;
    beginCheck(false);
}

// Starts a request that follows redirects to HTTPS only. A limit above 0 caps the reply in memory,
// as for the feed and its signature; 0 means no cap, for the archive, which takePackageBytes
// empties to disk and measures against the signed size.
QNetworkReply* SelfUpdater::get(const QUrl& url, qint64 limit) {
    QNetworkRequest request(url);
    // Under this policy Qt holds each redirect until redirectAllowed is emitted, so the handler
    // below sees the target before any request goes to it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setSslConfiguration(config_.tls.value_or(QSslConfiguration::defaultConfiguration()));
    request.setTransferTimeout(config_.transferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString(QStringLiteral("Karvo/") + config_.currentVersion));
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& to) {
        if (to.scheme() == QLatin1String("https")) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        // The reason is set before the abort, because abort() emits finished at once and the
        // handlers read the property there. Without it the user would see only that the operation
        // was cancelled.
        reply->setProperty(refusalProperty,
                           tr("The update server sent Karvo to an address that is not secure "
                              "(%1), so Karvo refused the update; try again later.")
                               .arg(to.toString(QUrl::RemoveUserInfo)));
        reply->abort();
    });
    if (limit > 0) {
        // Never more than the limit in memory, with or without a Content-Length: the reply
        // stops reading at the cap, and the byte past the limit ends it.
        reply->setReadBufferSize(limit + 1);
        auto tooLarge = [this, reply, limit](qint64 size) {
            // The first refusal stands; a later signal must not replace its reason or abort again.
            if (size <= limit || reply->property(refusalProperty).isValid())
                return;
            reply->setProperty(refusalProperty,
                               tr("The update feed is larger than %1 MB, so Karvo refused it; "
                                  "try again later.")
                                   .arg(limit >> 20));
            reply->abort();
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
            // A missing Content-Length reads as 0 and passes here; the readyRead check then does
            // the work.
            tooLarge(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        });
        connect(reply, &QNetworkReply::readyRead, this,
                [reply, tooLarge] { tooLarge(reply->bytesAvailable()); });
    }
    return reply;
}

// Limits the total time of a step, which the transfer timeout can't do: a server that trickles
// bytes keeps resetting that one.
void SelfUpdater::armDeadline(qint64 ms, const QString& message) {
    // The timer isn't stopped when the step ends. It remembers the attempt it was armed for, and
    // since beginCheck, download, dropTransfers and end all raise attempt_, an old timer finds
    // another number and does nothing.
    const quint64 attempt = attempt_;
    scheduler_.singleShot(
        static_cast<int>(std::min<qint64>(ms, INT_MAX)), this, [this, attempt, message] {
            if (attempt != attempt_)
                return;
            for (QNetworkReply* reply :
                 {feedReply_.data(), signatureReply_.data(), packageReply_.data()})
                if (reply && !reply->isFinished()) {
                    // A reply already refused for another reason keeps that reason.
                    if (!reply->property(refusalProperty).isValid())
                        reply->setProperty(refusalProperty, message);
                    reply->abort();
                }
        });
}

void SelfUpdater::beginCheck(bool userInitiated) {
    phase_ = Phase::checking;
    // Raised before armDeadline below, which copies the new number.
    ++attempt_;
    // Set before the first fail() can run, since fail() shows a dialog only for a check the user
    // follows.
    userInitiated_ = userInitiated;
    feedRead_ = false;
    if (userInitiated_)
        dialogs_.showChecking([this] { cancel(); });
    if (config_.feedUrl.scheme() != QLatin1String("https")) {
        fail(tr("The update address of this build is not secure (%1): Karvo only updates over "
                "HTTPS.")
                 .arg(config_.feedUrl.toString()));
        return;
    }
    if (config_.publicKey.size() != publicKeyBytes) {
        fail(tr("This build of Karvo has no release key, so it cannot verify updates."));
        return;
    }
    QUrl signatureUrl = config_.feedUrl;
    // The suffix goes on the path, not on the whole address, so a query stays intact:
    // feed.json?c=1 becomes feed.json.sig?c=1.
    signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
    feedReply_ = get(config_.feedUrl, config_.maxFeedBytes);
    signatureReply_ = get(signatureUrl, config_.maxFeedBytes);
    for (QNetworkReply* reply : {feedReply_.data(), signatureReply_.data()})
        connect(reply, &QNetworkReply::finished, this, [this] {
            // Both replies share this handler, and whichever finishes last gets through.
            // feedArrived then clears both pointers, so it runs once per check.
            if (feedReply_ && feedReply_->isFinished() && signatureReply_ &&
                signatureReply_->isFinished())
                feedArrived();
        });
    armDeadline(config_.feedDeadlineMs,
                tr("The update server %1 did not send the update feed within %2 seconds; check "
                   "the network connection and try again later.")
                    .arg(config_.feedUrl.host())
                    .arg(config_.feedDeadlineMs / 1000));
}

// Gives the reason a reply failed, or an empty string when it didn't. Our own refusal comes first,
// because after an abort the network error says only that the operation was cancelled.
QString SelfUpdater::describeFailure(QNetworkReply* reply) const {
    if (const QVariant refusal = reply->property(refusalProperty); refusal.isValid())
        return refusal.toString();
    return transferFailureMessage(
        {reply->url().host(), reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery),
         reply->error(), reply->errorString(),
         reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()});
}

// Judges the feed in a fixed order: transfer, signature, expiry, download address, version.
// Nothing in the feed is used until readSignedFeed has accepted its bytes against the release key.
void SelfUpdater::feedArrived() {
    QNetworkReply* feedReply = feedReply_;
    QNetworkReply* signatureReply = signatureReply_;
    feedReply->deleteLater();
    signatureReply->deleteLater();
    // Cleared before anything can fail or return, so a later cancel() or deadline doesn't touch
    // finished replies. deleteLater keeps the local pointers valid until control is back in the
    // event loop.
    feedReply_ = nullptr;
    signatureReply_ = nullptr;
    if (phase_ != Phase::checking)
        return; // cancelled
    for (QNetworkReply* reply : {feedReply, signatureReply}) {
        const QString problem = describeFailure(reply);
        if (!problem.isEmpty()) {
            fail(problem);
            return;
        }
    }
    QString error;
    const std::optional<Feed> feed =
        readSignedFeed(feedReply->readAll(), signatureReply->readAll(), config_.publicKey, &error);
    if (!feed) {
        fail(tr("Karvo refused the update feed because %1; check for updates again later.")
                 .arg(error));
        return;
    }
    if (feedExpired(*feed, config_.now())) {
        fail(tr("The update feed expired on %1, so Karvo did not trust it; if this computer's "
                "date is right, check for updates again later.")
                 .arg(QLocale().toString(feed->expires.toLocalTime(), QLocale::ShortFormat)));
        return;
    }
    // From here on a cancel counts as an answer to the offer and is recorded as a completed check;
    // before this line it isn't, and the next tick may check again.
    feedRead_ = true;

    feed_ = *feed;
    // The feed may give a relative address: update-2.tar.gz beside the feed resolves to the feed's
    // own folder. The scheme is tested after resolving, so an absolute address is covered as well.
    packageUrl_ = config_.feedUrl.resolved(feed_.url);
    if (packageUrl_.scheme() != QLatin1String("https")) {
        fail(tr("The update feed names a download that is not secure (%1), so Karvo refused it.")
                 .arg(packageUrl_.toString(QUrl::RemoveUserInfo)));
        return;
    }
    // Compared as numbers, part by part, so 1.10.0 is newer than 1.9.0, which a comparison of text
    // would get wrong.
    const QVersionNumber offered = QVersionNumber::fromString(feed_.version);
    const QVersionNumber current = QVersionNumber::fromString(config_.currentVersion);
    if (offered.isNull()) {
        fail(tr("The update feed's version \"%1\" is not a version number, so Karvo refused it.")
                 .arg(feed_.version));
        return;
    }
    // A correctly signed but older feed still stops here, so an old release can't be offered as an
    // update.
    if (offered < current) {
        fail(tr("The update feed offers version %1, older than this one (%2), so Karvo refused "
                "it.")
                 .arg(feed_.version, config_.currentVersion));
        return;
    }
    if (offered == current) {
        recordCheck();
        if (userInitiated_)
            dialogs_.showUpToDate(config_.currentVersion);
        end(QStringLiteral("up to date"));
        return;
    }
    // While the question is open, phase_ keeps scheduled and requested checks from starting, and
    // cancel() has no effect; the answer below moves it on.
    phase_ = Phase::choosing;
    dialogs_.showUpdateAvailable(feed_.version, config_.currentVersion, feed_.releaseNotes,
                                 [this](bool yes) {
                                     // An answer that comes twice, or after the phase has moved
                                     // on, is dropped.
                                     if (phase_ != Phase::choosing)
                                         return;
                                     if (yes) {
                                         // From here on the user follows it: a failure
                                         // replaces the progress dialog with its reason.
                                         userInitiated_ = true;
                                         download();
                                         return;
                                     }
                                     recordCheck();
                                     end(QStringLiteral("later"));
                                 });
}

bool SelfUpdater::makeDownloadFolder(QString* error) const {
    const QString dir = config_.downloadFolder;
    // Only the parent path is made here. The folder itself is judged by verifyPrivateFolder, and a
    // refusal ends the update before any byte of the archive is requested.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    if (!verifyPrivateFolder(QFile::encodeName(dir).constData(), true, LooseMode::repair).ok()) {
        *error = tr("The download folder %1 is not a private folder of this user, so Karvo "
                    "downloaded nothing; remove it and check for updates again.")
                     .arg(dir);
        return false;
    }
    return true;
}

void SelfUpdater::download() {
    phase_ = Phase::downloading;
    // Voids the feed's deadline, which may still be pending and would otherwise abort the
    // archive's reply with the feed's message.
    ++attempt_;
    QString error;
    if (!makeDownloadFolder(&error)) {
        fail(error);
        return;
    }
    packagePath_ = QDir(config_.downloadFolder).filePath(packageFileName());
    // Clears a leftover, because O_EXCL refuses an existing file. Anything still at the path, a
    // symbolic link included, makes the open fail instead of being written through.
    QFile::remove(packagePath_);
    // Written with plain calls, so that a failed write says why (a full disk above all).
    packageFd_ = ::open(QFile::encodeName(packagePath_).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (packageFd_ < 0) {
        fail(saveFailureMessage(errno, config_.downloadFolder));
        return;
    }
    received_ = 0;
    dialogs_.showProgress(0, feed_.size, [this] { cancel(); });
    packageReply_ = get(packageUrl_, 0);
    QNetworkReply* reply = packageReply_;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { takePackageBytes(reply); });
    connect(reply, &QNetworkReply::finished, this, [this] { downloadFinished(); });
    const qint64 rate = std::max<qint64>(config_.archiveSlowestBytesPerSecond, 1);
    // The time allowed grows with the signed size but doesn't drop below the floor: 60000000 bytes
    // at 10000 bytes per second give 6000000 ms, or 100 minutes. Capping the size at INT_MAX keeps
    // the multiplication by 1000 from overflowing.
    const qint64 deadlineMs =
        std::max<qint64>(config_.archiveDeadlineFloorMs,
                         static_cast<qint64>(std::min<std::uint64_t>(feed_.size, INT_MAX) * 1000 /
                                             static_cast<std::uint64_t>(rate)));
    armDeadline(deadlineMs,
                tr("The download from %1 was not complete after %2 minutes; check the network "
                   "connection and try again later.")
                    .arg(packageUrl_.host())
                    .arg((deadlineMs + 59999) / 60000));
}

// Moves what the reply holds to the file. It is called on each readyRead and once more from
// downloadFinished, for bytes that came in with the end. After a refusal it takes nothing more.
void SelfUpdater::takePackageBytes(QNetworkReply* reply) {
    if (packageFd_ < 0 || phase_ != Phase::downloading ||
        reply->property(refusalProperty).isValid())
        return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
        return;
    received_ += static_cast<std::uint64_t>(chunk.size());
    // Tested before writing, so the file doesn't grow past the signed size, whatever the server
    // sends.
    if (received_ > feed_.size) {
        reply->setProperty(refusalProperty,
                           tr("The download is larger than the signed feed says (%1 bytes), so "
                              "Karvo refused it; check for updates again later.")
                               .arg(feed_.size));
        // On a running reply, abort() calls downloadFinished before it returns, and fail() there
        // closes and removes the file. Hence the return straight after it, here and after a failed
        // write.
        reply->abort();
        return;
    }
    for (qsizetype done = 0; done < chunk.size();) {
        // write may take only part of the chunk: of 100 bytes it may store 60, and the next round
        // offers the other 40. A signal that interrupts it just repeats the round.
        const ssize_t n =
            ::write(packageFd_, chunk.constData() + done, static_cast<size_t>(chunk.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reply->setProperty(refusalProperty,
                               saveFailureMessage(n < 0 ? errno : ENOSPC, config_.downloadFolder));
            reply->abort();
            return;
        }
        done += n;
    }
    dialogs_.showProgress(received_, feed_.size, [this] { cancel(); });
}

// Decides whether the file on disk is the signed archive. The first problem found is the one
// reported, and each later step runs only if there is none so far.
void SelfUpdater::downloadFinished() {
    QNetworkReply* reply = packageReply_;
    packageReply_ = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (phase_ != Phase::downloading)
        return; // cancelled
    // Must come before the tests below: it can itself refuse the reply, and received_ is complete
    // only after it.
    takePackageBytes(reply);
    QString problem;
    if (const QVariant refusal = reply->property(refusalProperty); refusal.isValid()) {
        problem = refusal.toString();
    } else if (reply->error() != QNetworkReply::NoError) {
        // A transfer that timed out ends with one of these two errors, whose Qt text says little,
        // so the message says the server went silent.
        const bool silent = reply->error() == QNetworkReply::OperationCanceledError ||
                            reply->error() == QNetworkReply::TimeoutError;
        problem = tr("The download from %1 stopped after %2 of %3 bytes (%4); check the network "
                     "connection and try again later.")
                      .arg(packageUrl_.host())
                      .arg(received_)
                      .arg(feed_.size)
                      .arg(silent ? tr("the server sent nothing more") : reply->errorString());
    } else {
        problem = describeFailure(reply);
    }
    // A transfer can end without a network error and still be short, for example when the server
    // gave no length.
    if (problem.isEmpty() && received_ != feed_.size)
        problem = tr("The download ended after %1 of %2 bytes, so Karvo refused it; check for "
                     "updates again later.")
                      .arg(received_)
                      .arg(feed_.size);
    if (problem.isEmpty()) {
        const int fd = std::exchange(packageFd_, -1);
        if (::fsync(fd) != 0 || ::close(fd) != 0)
            problem = saveFailureMessage(errno, config_.downloadFolder);
    }
    if (problem.isEmpty()) {
        // Read back from disk, so that the check covers what was stored and will be unpacked, not
        // what came over the network.
        QFile package(packagePath_);
        QString error;
        if (!package.open(QIODevice::ReadOnly) || !archiveMatches(feed_, package, &error))
            problem = tr("The downloaded update does not match the signed feed (%1), so Karvo "
                         "refused it; check for updates again later.")
                          .arg(error.isEmpty() ? package.errorString() : error);
    }
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    install();
}

void SelfUpdater::install() {
    phase_ = Phase::installing;
    dialogs_.showInstalling(0, 0);
    // Off the GUI thread: unpacking and renaming take seconds, on a slow disk minutes.
    installWatcher_.setFuture(QtConcurrent::run(
        &installPool_,
        [archive = packagePath_, prefix = config_.installPrefix, version = feed_.version,
         ops = config_.switchOps](QPromise<InstallOutcome>& promise) {
            // Starts at -1 so that the first report sets the range even when its total is 0.
            // Reports of 0 of 0, 0 of 120 and 1 of 120 set it twice.
            int range = -1;
            const InstallProgress progress = [&promise, &range](int done, int total) {
                if (total != range)
                    promise.setProgressRange(0, range = total);
                promise.setProgressValue(done);
            };
            promise.addResult(installRelease(archive, prefix, version, progress, ops));
            // Removed whether the install succeeded or not; a new attempt downloads the archive
            // again.
            QFile::remove(archive);
        }));
}

void SelfUpdater::showInstallProgress() {
    if (phase_ == Phase::installing)
        dialogs_.showInstalling(installWatcher_.progressValue(), installWatcher_.progressMaximum());
}

void SelfUpdater::installEnded() {
    if (phase_ != Phase::installing)
        return;
    // A run that ended without a result counts as failed, and result() isn't called, as there
    // would be nothing to read.
    const InstallOutcome outcome =
        installWatcher_.future().resultCount() > 0 ? installWatcher_.result() : InstallOutcome{};
    if (!outcome.log.isEmpty())
        printLine(QStringLiteral("Update install: ") + outcome.log);
    if (!outcome.ok) {
        fail(outcome.message);
        return;
    }
    recordCheck();
    const QString version = feed_.version;
    // Ends the run before the dialog opens, so phase_ is idle again by the time the user answers.
    // The new files are in place either way; the answer only decides about restarting.
    end(QStringLiteral("installed ") + version);
    dialogs_.showInstalled(version, [this](bool restart) {
        if (restart && config_.restart)
            config_.restart();
    });
}

// Drops transfers without a trace: handlers are disconnected first, so no finished handler runs.
// cancel() instead leaves them connected and relies on phase_ being idle, so that the handlers
// release the replies.
void SelfUpdater::dropTransfers() {
    ++attempt_;
    for (QPointer<QNetworkReply>* slot : {&feedReply_, &signatureReply_, &packageReply_})
        if (QNetworkReply* reply = std::exchange(*slot, nullptr)) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
}

// Can be called repeatedly: the descriptor and the path are taken out as they are used, so a
// second call neither closes a reused descriptor nor removes a later file.
void SelfUpdater::closePackage(bool remove) {
    if (packageFd_ >= 0)
        ::close(std::exchange(packageFd_, -1));
    if (remove && !packagePath_.isEmpty())
        QFile::remove(std::exchange(packagePath_, QString()));
}

// Marks a check as answered: the failure wait is cleared and the full interval starts now. Failed
// checks don't come here, so the stored time stays as it was.
void SelfUpdater::recordCheck() {
    failures_ = 0;
    settingsFile(config_.stateFile).setValue(lastCheckKey, config_.now());
}

void SelfUpdater::cancel() {
    const Phase was = phase_;
    // Only transfers can be cancelled. Once the install has begun, it runs to its end.
    if (was != Phase::checking && was != Phase::downloading)
        return;
    // Set before the aborts, whose finished handlers run at once and would otherwise report the
    // cancel as a failed transfer.
    phase_ = Phase::idle;
    for (QNetworkReply* reply : {feedReply_.data(), signatureReply_.data(), packageReply_.data()})
        if (reply)
            reply->abort();
    closePackage(true);
    // Turning down the download is an answer, as "Later" is.
    if (feedRead_)
        recordCheck();
    end(QStringLiteral("cancelled"));
}

void SelfUpdater::fail(const QString& message) {
    // First, so that replies stopped here find nothing left to do.
    phase_ = Phase::idle;
    closePackage(true);
    if (packageReply_)
        packageReply_->abort();
    // These two feed the retry wait in checkIfDue. A user's failed check counts too, and delays
    // the next scheduled one.
    ++failures_;
    lastFailure_ = config_.now();
    printLine(QStringLiteral("Update check failed: ") + message);
    // A scheduled check that fails before the user accepts an update leaves only the log line.
    if (userInitiated_)
        dialogs_.showError(message);
    end(QStringLiteral("refused: ") + message);
}

void SelfUpdater::end(const QString& outcome) {
    phase_ = Phase::idle;
    // Voids the deadline of the run that ends here, so that it can't abort the replies of the next
    // one.
    ++attempt_;
    // Only these two outcomes close the dialog; the others leave their own message on screen. The
    // texts are compared literally, so they must match what cancel() and the "later" answer pass.
    if (outcome == QLatin1String("cancelled") || outcome == QLatin1String("later"))
        dialogs_.close();
    Q_EMIT finished(outcome);
}

} // namespace karvo::update
