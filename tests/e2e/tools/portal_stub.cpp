// SPDX-License-Identifier: GPL-3.0-or-later
// A screenshot portal that refuses every request, as a desktop does when the user denied
// the permission: owns org.freedesktop.portal.Desktop on the session bus and answers each
// Screenshot request with Response 2. Writes a line to descriptor 3 once the name is ours.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

#include <unistd.h>

class RefusingScreenshotPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit RefusingScreenshotPortal(QDBusConnection bus) : bus_(std::move(bus)) {}

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options,
                               const QDBusMessage& message) {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender +
                             QLatin1Char('/') +
                             options.value(QStringLiteral("handle_token")).toString();
        const QString caller = message.service();
        // After the reply, as the real portal does.
        QTimer::singleShot(0, this, [this, caller, path] {
            QDBusMessage response = QDBusMessage::createTargetedSignal(
                caller, path, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            response << 2u << QVariantMap();
            bus_.send(response);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    RefusingScreenshotPortal portal(bus);
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")))
        return 1;
    if (write(3, "ready\n", 6) != 6)
        return 1;
    return QCoreApplication::exec();
}

#include "portal_stub.moc"
