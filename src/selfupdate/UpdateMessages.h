// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkReply>
#include <QString>

namespace karvo::update {

// The updater's failures in words: one sentence each, saying what happened and what to do.
// Plain functions, so that every case can be read in one table.

struct TransferFailure {
    QString host;
    QString address; // without user and query
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    int status = 0; // HTTP, 0 when none came
};
// Empty when the transfer did not fail.
QString transferFailureMessage(const TransferFailure& failure);

// The download could not be written: `error` is the errno of the write.
QString saveFailureMessage(int error, const QString& folder);

// tar failed with this output (in the C locale), unpacking into `prefix`.
QString unpackFailureMessage(const QByteArray& tarOutput, const QString& prefix);

} // namespace karvo::update
