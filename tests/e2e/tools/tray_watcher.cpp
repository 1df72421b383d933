// SPDX-License-Identifier: GPL-3.0-or-later
// The end-to-end tests' tray host: a StatusNotifierWatcher (with a host registered) on the
// desktop's session bus. When an item registers it reads the item as a panel would, its icon
// and its com.canonical.dbusmenu layout, and writes one line per fact to the log file:
//
//   registered <service> <CLOCK_REALTIME ns>
//   icon <width>x<height>        (the largest of IconPixmap)
//   iconname <name>              (IconName; "-" when empty)
//   item <id> <label> <shortcut> (separators: "separator <id>"; shortcut "-" when none)
//   clicked <label>
//
//   tray_watcher --log <file> [--click <label>]
//
// With --click it then clicks the menu item of that label, as a user would.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// Serves the watcher's D-Bus object and plays the panel's part towards each item that registers.
// RegisterStatusNotifierItem records the item and queues a read; the member readItem then fetches
// icon, name and menu with blocking calls, logs them and sends the click. The free readItem and
// shortcutText decode the nested D-Bus values. All of them log through this one file, which main
// must open before it puts the watcher on the bus, because a registration may arrive as soon as
// the name is owned.
QFile logFile;

void log(const QString& line) {
    logFile.write((line + u'\n').toUtf8());
}

// Wall-clock time is shared by all processes, so the stamp can be compared with one taken
// elsewhere. The seconds are widened before multiplying: 2 s and 5 ns give 2000000005.
long long realtimeNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// One node of a dbusmenu layout, with its fields in the order they have on the wire.
struct MenuItem {
    int id = 0;
    QVariantMap properties;
    QList<MenuItem> children;
};

// Extraction consumes the argument as a stream, so the reads must keep the wire order: id,
// properties, children. Recursion ends at a node whose child array is empty.
MenuItem readItem(const QDBusArgument& arg) {
    MenuItem item;
    arg.beginStructure();
    arg >> item.id;
    arg >> item.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        // Children travel as variants, each wrapping a structure, so each is unwrapped before the
        // recursion.
        QDBusVariant v;
        arg >> v;
        item.children << readItem(v.variant().value<QDBusArgument>());
    }
    arg.endArray();
    arg.endStructure();
    return item;
}

// A shortcut is a list of combinations, each a list of keys: [[Control, Shift, S], [F5]] becomes
// "Control+Shift+S,F5". A missing property and an empty list both give "-".
QString shortcutText(const QVariant& v) {
    if (!v.isValid())
        return QStringLiteral("-");
    const QDBusArgument arg = v.value<QDBusArgument>();
    QStringList combos;
    arg.beginArray();
    while (!arg.atEnd()) {
        QStringList keys;
        arg >> keys;
        combos << keys.join(u'+');
    }
    arg.endArray();
    return combos.isEmpty() ? QStringLiteral("-") : combos.join(u',');
}

// QDBusContext supplies message(), the call being handled, which is valid only while a slot runs
// for a D-Bus call. The class info sets the interface name that clients address.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    explicit Watcher(QString click) : click_(std::move(click)) {}
    // Fixed at true, so an item that checks for a host before registering finds one; this is also
    // why RegisterStatusNotifierHost has nothing to do.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        // Either a bus name, or an object path on the caller's connection.
        const QString service =
            serviceOrPath.startsWith(u'/') ? message().service() : serviceOrPath;
        // An argument of "/Tray" from :1.42 gives service :1.42 and path /Tray; an argument of
        // ":1.42" gives that service with the default path.
        const QString path =
            serviceOrPath.startsWith(u'/') ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        log(QStringLiteral("registered %1 %2").arg(service).arg(realtimeNs()));
        // The path begins with a slash, so the joined text can still be split. An item that
        // registers twice is listed and read twice.
        items_ << service + path;
        Q_EMIT StatusNotifierItemRegistered(service + path);
        // Read it once this call has been answered, as a panel does.
        QTimer::singleShot(0, this, [this, service, path] { readItem(service, path); });
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    // Returns an invalid QVariant on an error, an empty reply or no answer within 5 seconds.
    // readItem relies on this: it then logs the icon as 0x0 and the name as "-".
    QVariant property(const QString& service, const QString& path, const char* name) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        m.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name)});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get returns its value inside a D-Bus variant, so that layer is removed here.
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }

    // Runs from the event loop, not inside the registration slot: an item still waiting for that
    // call's answer could not serve the blocking calls made here. Service and path are passed in
    // because message() no longer applies.
    void readItem(const QString& service, const QString& path) {
        const QVariant pixmaps = property(service, path, "IconPixmap");
        int bestW = 0, bestH = 0;
        if (pixmaps.isValid()) {
            const QDBusArgument arg = pixmaps.value<QDBusArgument>();
            arg.beginArray();
            while (!arg.atEnd()) {
                int w = 0, h = 0;
                QByteArray bytes;
                arg.beginStructure();
                arg >> w >> h >> bytes;
                arg.endStructure();
                // Pixels take 4 bytes each, so an entry whose data does not match its size is
                // passed over. Of 22x22 with 1936 bytes and 48x48 with 9216, the second wins;
                // between equal areas the first stays.
                if (w * h > bestW * bestH && bytes.size() == 4LL * w * h) {
                    bestW = w;
                    bestH = h;
                }
            }
            arg.endArray();
        }
        log(QStringLiteral("icon %1x%2").arg(bestW).arg(bestH));
        const QString iconName = property(service, path, "IconName").toString();
        log(QStringLiteral("iconname ") + (iconName.isEmpty() ? QStringLiteral("-") : iconName));

        const QString menuPath = property(service, path, "Menu").value<QDBusObjectPath>().path();
        QDBusMessage m = QDBusMessage::createMethodCall(service, menuPath,
                                                        QStringLiteral("com.canonical.dbusmenu"),
                                                        QStringLiteral("GetLayout"));
        // Parent 0 is the menu's root, depth -1 asks for all levels, and an empty list of names
        // asks for all properties.
        m.setArguments({0, -1, QStringList()});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
        // A good reply holds a revision and then the layout, so two arguments are needed and the
        // second is decoded. Otherwise the reason is logged and nothing is clicked.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            log(QStringLiteral("no-menu ") + reply.errorMessage());
            return;
        }
        // The :: picks the free decoder; inside the class the plain name means the member.
        const MenuItem root = ::readItem(reply.arguments().at(1).value<QDBusArgument>());
        int clickId = -1;
        // Only the top level is logged and searched; entries of submenus are decoded but not
        // visited.
        for (const MenuItem& item : root.children) {
            // Items send "visible" only when it differs from its default, so a missing value
            // counts as true. A hidden item is neither logged nor clickable.
            if (item.properties.value(QStringLiteral("visible"), true).toBool() == false)
                continue;
            if (item.properties.value(QStringLiteral("type")).toString() ==
                QLatin1String("separator")) {
                log(QStringLiteral("separator %1").arg(item.id));
                continue;
            }
            const QString label = item.properties.value(QStringLiteral("label")).toString();
            // Label and shortcut go in through a single arg call, so a label that itself contains
            // "%3" is not expanded.
            log(QStringLiteral("item %1 %2 %3")
                    .arg(item.id)
                    .arg(label, shortcutText(item.properties.value(QStringLiteral("shortcut")))));
            // The label must match exactly, including any mnemonic underscore; if several match,
            // the last one is clicked.
            if (label == click_)
                clickId = item.id;
        }
        if (clickId < 0)
            return;
        QDBusMessage event = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        // The argument types must match the Event signature: id, event name, a variant with data,
        // and an unsigned timestamp, hence 0u.
        event.setArguments({clickId, QStringLiteral("clicked"),
                            QVariant::fromValue(QDBusVariant(QVariant(0))), 0u});
        QDBusConnection::sessionBus().call(event, QDBus::Block, 5000);
        log(QStringLiteral("clicked ") + click_);
    }

    QString click_;
    QStringList items_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Gives the argument after the name, or a null string when the name is missing or comes last.
    auto option = [&](const char* name) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    logFile.setFileName(option("--log"));
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "cannot open the log\n");
        return 1;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher(option("--click"));
    // The object is exported before the name is claimed, so a client that reacts to the name's
    // appearance finds it there. A name already owned by another watcher makes this fail, and the
    // program exits with 1.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "cannot register on the session bus: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "tray_watcher.moc"
