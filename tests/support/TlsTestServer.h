// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

#include <optional>

class QSslSocket;

namespace karvo::test {

// A certificate and key for 127.0.0.1, made by openssl for one test program; trusted only by
// the clients that the test hands it to.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    QString error;
};
TestCertificate makeTestCertificate(const QString& folder);

// An HTTPS server on the loopback interface that answers GET requests from a table of paths.
class TlsTestServer final : public QObject {
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Send only this many bytes of the body, having promised all of it, then drop the
        // connection, or hold it open.
        std::optional<qint64> dropAfter;
        bool hold = false;
        // A slow server: one byte of the body at each of these intervals.
        int trickleMs = 0;
        // A body of this many spaces without a Content-Length, written only as fast as the
        // client takes it, then the end of the connection.
        std::optional<qint64> stream = std::nullopt;
        // A server that accepts the connection and never answers.
        bool silent = false;
    };

    explicit TlsTestServer(const TestCertificate& tls, QObject* parent = nullptr);
    ~TlsTestServer() override;

    bool listen();
    QUrl url(const QString& path) const;
    void route(const QString& path, Route route) { routes_[path] = std::move(route); }
    int hits(const QString& path) const { return hits_.value(path); }
    // Body bytes handed to the connection for this path so far.
    qint64 bytesSent(const QString& path) const { return sent_.value(path); }
    // Stops listening and drops every connection.
    void stop();

private:
    void serve(QSslSocket* socket);

    QSslServer server_;
    QHash<QString, Route> routes_;
    QHash<QString, int> hits_;
    QHash<QString, qint64> sent_;
    QList<QPointer<QSslSocket>> sockets_;
};

} // namespace karvo::test
