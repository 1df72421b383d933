// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/PortalScreenshot.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>

namespace karvo {
namespace {

// Takes one screenshot through the desktop portal and returns it as an image in memory, blocking
// the calling thread meanwhile. It subscribes to the Response signal, makes the call, then spins a
// local event loop until PortalResponse has been filled or the time is up. A positive answer
// carries a file URI, which is checked, loaded and deleted. Every early return leaves a reason in
// the error text and an outcome other than taken.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalScreenshot::Outcome portalOutcome(uint response) {
    switch (response) {
    case 0:
        return PortalScreenshot::Outcome::taken;
    default:
        return PortalScreenshot::Outcome::refused;
    }
}

// Receives the request's one Response signal on the calling thread.
class PortalResponse final : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    // Has meaning only once answered is true; takePortalScreenshot tests that flag before it reads
    // the code.
    uint response = 2;
    QVariantMap results;
    QEventLoop loop;

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap& values) {
        answered = true;
        response = code;
        results = values;
        // Quitting a loop that is not running has no effect, so the caller checks answered before
        // it enters the loop.
        loop.quit();
    }
};

PortalScreenshot takePortalScreenshot(const QDBusConnection& connection, int timeoutMs) {
    QDBusConnection bus = connection;
    PortalScreenshot result;
    if (!bus.isConnected()) {
        result.error = QStringLiteral("no session bus for the screenshot portal");
        return result;
    }
    // The request's path follows from our name and the token: listen there before asking,
    // so that a quick answer is not missed.
    const QString token =
        QStringLiteral("karvo_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected =
        portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    PortalResponse receiver;
    bus.connect(portalService, expected, requestInterface, QStringLiteral("Response"), &receiver,
                SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), false);
    options.insert(QStringLiteral("modal"), false);
    call << QString() << options;
    // This call and the wait for the Response below each get the full timeoutMs. The reply only
    // names the request object; the result comes with the signal.
    const QDBusReply<QDBusObjectPath> handle = bus.call(call, QDBus::Block, timeoutMs);
    if (!handle.isValid()) {
        bus.disconnect(portalService, expected, requestInterface, QStringLiteral("Response"),
                       &receiver, SLOT(onResponse(uint, QVariantMap)));
        result.error =
            QStringLiteral("the screenshot portal is not available: ") + handle.error().message();
        return result;
    }
    // Older portals chose the path themselves.
    const QString path = handle.value().path();
    if (path != expected)
        bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), &receiver,
                    SLOT(onResponse(uint, QVariantMap)));
    if (!receiver.answered) {
        QTimer::singleShot(timeoutMs, &receiver.loop, &QEventLoop::quit);
        receiver.loop.exec();
    }
    // The receiver lives on this stack frame, so both subscriptions end before it goes. Where the
    // two paths are equal, the second pass finds nothing left to remove.
    for (const QString& p : {expected, path})
        bus.disconnect(portalService, p, requestInterface, QStringLiteral("Response"), &receiver,
                       SLOT(onResponse(uint, QVariantMap)));
    // Silence keeps the initial outcome, failed; refused is kept for an actual answer, so that
    // callers can tell the two apart.
    if (!receiver.answered) {
        result.error = QStringLiteral("the screenshot portal did not answer");
        return result;
    }
    result.outcome = portalOutcome(receiver.response);
    if (result.outcome == PortalScreenshot::Outcome::refused) {
        result.error = QStringLiteral("the screenshot portal refused the screenshot");
        return result;
    }

    const QUrl uri(receiver.results.value(QStringLiteral("uri")).toString());
    const QString file = uri.toLocalFile();
    struct stat st {};
    if (!uri.isLocalFile() || lstat(QFile::encodeName(file).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        result.outcome = PortalScreenshot::Outcome::failed;
        result.error = QStringLiteral("the screenshot portal gave no image file");
        return result;
    }
    // Read, then gone: the screenshot must not stay among the user's pictures.
    result.image = QImage(file);
    // The pixels are in memory by now. Removal comes before the null check, so a file that could
    // not be decoded is deleted too.
    QFile::remove(file);
    if (result.image.isNull()) {
        result.outcome = PortalScreenshot::Outcome::failed;
        result.error = QStringLiteral("cannot read the screenshot portal's image ") + file;
    }
    return result;
}

} // namespace karvo

#include "PortalScreenshot.moc"
