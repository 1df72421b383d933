// SPDX-License-Identifier: GPL-3.0-or-later
#include "selfupdate/UpdateMessages.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace karvo::update {
namespace {

// Turns failures in fetching, saving and unpacking an update into one translated sentence each for
// the user. The three public functions keep no state and don't call one another. Two of them can
// find that the disk is full, one from errno and one from tar's text, and both then use the
// sentence built here with their folder filled in. All texts are looked up in the translation
// context karvo::update::SelfUpdater, though these are free functions.
QString diskFull(const QString& folder) {
    return QCoreApplication::translate(
               "karvo::update::SelfUpdater",
               "There is not enough free space in %1 for the update; free some space and check "
               "for updates again.")
        .arg(folder);
}

} // namespace

// The network error is judged first, the HTTP status second; a case that breaks out of the switch
// goes on to the status check. A missing page, for example, lands in the default case with status
// 404, breaks, and is reported as "answered 404".
QString transferFailureMessage(const TransferFailure& f) {
    switch (f.error) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::SslHandshakeFailedError:
        // Both values go in through one arg call, which fills the markers in a single pass, so a
        // percent sign in the first value can't be taken for the second marker.
        return QCoreApplication::translate(
                   "karvo::update::SelfUpdater",
                   "The secure connection to %1 failed (%2), so Karvo refused the update; check "
                   "that this computer's date is right and try again.")
            .arg(f.host, f.errorString);
    case QNetworkReply::InsecureRedirectError:
        return QCoreApplication::translate(
            "karvo::update::SelfUpdater",
            "The update server sent Karvo to an address that is not secure, so Karvo "
            "refused the update; try again later.");
    // Qt ends a transfer that stays silent for too long as if it had been cancelled.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QCoreApplication::translate(
                   "karvo::update::SelfUpdater",
                   "The update server %1 did not answer; check the network connection and try "
                   "again later.")
            .arg(f.host);
    default:
        // With status 0 no HTTP answer came, as when the host name isn't found, so Qt's error text
        // is the only detail there is.
        if (f.status == 0)
            return QCoreApplication::translate(
                       "karvo::update::SelfUpdater",
                       "Karvo could not reach the update server %1 (%2); check the network "
                       "connection and try again later.")
                .arg(f.host, f.errorString);
        break;
    }
    // The status is filled in before the address: a number can't bring in a new marker, while an
    // address may hold percent escapes.
    if (f.status != 200)
        return QCoreApplication::translate("karvo::update::SelfUpdater",
                                           "The update server answered %1 for %2; try again later.")
            .arg(f.status)
            .arg(f.address);
    return {};
}

QString saveFailureMessage(int error, const QString& folder) {
    // A used-up quota is treated like a full disk, since freeing space cures both.
    if (error == ENOSPC || error == EDQUOT)
        return diskFull(folder);
    return QCoreApplication::translate(
               "karvo::update::SelfUpdater",
               "Karvo could not save the update in %1 (%2); check that the folder can be written "
               "and try again.")
        .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
}

QString unpackFailureMessage(const QByteArray& tarOutput, const QString& prefix) {
    const QString text = QString::fromLocal8Bit(tarOutput);
    // The whole output is searched, as the line about space need not be the first. The English
    // words match only because tar runs in the C locale.
    if (text.contains(QLatin1String("No space left on device")) ||
        text.contains(QLatin1String("Disk quota exceeded")))
        return diskFull(prefix);
    // Empty lines are skipped, so "\ntar: x: Cannot open\n" gives "tar: x: Cannot open" and,
    // without its five-character prefix, "x: Cannot open".
    QString first = text.section(QLatin1Char('\n'), 0, 0, QString::SectionSkipEmpty).trimmed();
    if (first.startsWith(QLatin1String("tar: ")))
        first = first.mid(5);
    if (first.isEmpty())
        first = QCoreApplication::translate("karvo::update::SelfUpdater",
                                            "tar stopped without saying why");
    return QCoreApplication::translate(
               "karvo::update::SelfUpdater",
               "The update could not be unpacked (%1); Karvo was left as it was, so check for "
               "updates again later.")
        .arg(first);
}

} // namespace karvo::update
