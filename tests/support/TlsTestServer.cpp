// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TlsTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace karvo::test {

// Makes a self-signed certificate with the openssl program, and runs an HTTPS server whose answers
// follow a table of routes. listen() has to succeed before url() gives a usable address, since the
// port is only known then. Each accepted socket goes to serve(), which collects the request up to
// the end of its headers, counts the hit, and then streams, trickles, cuts short or sends the
// whole body. The answers move on the event loop, so a test must keep it running while it waits.
TestCertificate makeTestCertificate(const QString& folder) {
    TestCertificate result;
    const QString cert = QDir(folder).filePath(QStringLiteral("cert.pem"));
    const QString key = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // Merging in standard error lets readAll() below put openssl's own message into the result.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // This also catches an openssl that could not be started, since waitForFinished() then returns
    // false.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        result.error = QStringLiteral("openssl failed: ") +
                       QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString();
        return result;
    }
    QFile c(cert);
    QFile k(key);
    if (c.open(QIODevice::ReadOnly))
        result.certificate = QSslCertificate(&c, QSsl::Pem);
    if (k.open(QIODevice::ReadOnly))
        result.key = QSslKey(&k, QSsl::Ec, QSsl::Pem);
    // A file that did not open leaves its member null, so this one check covers missing and
    // unreadable files alike.
    if (result.certificate.isNull() || result.key.isNull())
        result.error = QStringLiteral("cannot read what openssl made");
    return result;
}

TlsTestServer::TlsTestServer(const TestCertificate& tls, QObject* parent) : QObject(parent) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(tls.certificate);
    config.setPrivateKey(tls.key);
    server_.setSslConfiguration(config);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Takes all connections that are waiting, not just one. QSslServer queues QSslSocket
        // objects, which is what makes the cast in the loop valid.
        while (QTcpSocket* s = server_.nextPendingConnection())
            serve(static_cast<QSslSocket*>(s));
    });
}

TlsTestServer::~TlsTestServer() {
    stop();
}

bool TlsTestServer::listen() {
    // With no port given the system picks a free one, so several servers can run at once.
    return server_.listen(QHostAddress::LocalHost);
}

QUrl TlsTestServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void TlsTestServer::stop() {
    // Closing first means that no new connection can come in while the old ones are dropped.
    server_.close();
    // Sockets that have already deleted themselves after disconnecting show up here as null
    // pointers.
    for (const QPointer<QSslSocket>& s : sockets_)
        if (s)
            s->abort();
    sockets_.clear();
}

void TlsTestServer::serve(QSslSocket* socket) {
    sockets_ << socket;
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
        // A request can arrive in pieces and readAll() returns only the new bytes, so what came
        // before is kept in a property of the socket.
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n"))
            return;
        // "GET /file HTTP/1.1" splits into three words, of which the second is the path. A line
        // without a space gives an empty path.
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
        // Counted before the lookup, so unknown paths and silent routes have hits too.
        ++hits_[path];
        const auto it = routes_.constFind(path);
        // A copy, so the timer and callbacks below keep their answer even if the test sets the
        // route anew.
        const Route route = it != routes_.constEnd() ? *it : Route{404, "not here", {}, {}};
        if (route.silent)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n";
        // A stream has no length, so its end is the end of the connection. For dropAfter this is
        // still the full size, which lets the client notice that bytes are missing.
        if (!route.stream)
            head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& [name, value] : route.headers)
            head += name + ": " + value + "\r\n";
        socket->write(head + "\r\n");
        if (route.stream) {
            // Topped up as the client reads, so that what was sent is what it took (and the
            // kernel's buffers).
            auto left = std::make_shared<qint64>(*route.stream);
            // The remaining count is shared because connect() stores a copy of this lambda, and
            // the direct call below must count down the same number.
            auto more = [this, socket, left, path] {
                // Filling stops once 256 KiB wait in the two buffers. A stream of 100 KiB goes out
                // as pieces of 64 and 36 KiB.
                constexpr qint64 piece = qint64{64} * 1024;
                while (*left > 0 &&
                       socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * piece) {
                    const qint64 n = std::min(piece, *left);
                    socket->write(QByteArray(n, ' '));
                    *left -= n;
                    sent_[path] += n;
                }
                // The -1 marks the stream as ended, so later signals for bytes still going out
                // neither write nor disconnect again.
                if (*left == 0) {
                    *left = -1;
                    socket->disconnectFromHost();
                }
            };
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, more);
            more();
            return;
        }
        if (route.trickleMs > 0) {
            // As a child of the socket, the timer goes away with it when the client leaves.
            auto* timer = new QTimer(socket);
            auto next = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [this, socket, timer, next, route, path] {
                // The end is noticed one interval after the last byte: a body of 3 bytes at 10 ms
                // is closed at about 40 ms.
                if (*next >= route.body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(route.body.mid((*next)++, 1));
                ++sent_[path];
            });
            timer->start(route.trickleMs);
            return;
        }
        if (route.dropAfter) {
            socket->write(route.body.left(*route.dropAfter));
            if (route.hold)
                return;
            // Once those bytes are out, the server goes away mid-transfer.
            connect(socket, &QSslSocket::encryptedBytesWritten, socket, [socket] {
                // The signal can come after only a part has left, and abort() throws away what is
                // still buffered, so both buffers must be empty first.
                if (socket->encryptedBytesToWrite() == 0 && socket->bytesToWrite() == 0)
                    socket->abort();
            });
            return;
        }
        socket->write(route.body);
        // Unlike abort(), this waits until the written data has gone out.
        socket->disconnectFromHost();
    });
}

} // namespace karvo::test
