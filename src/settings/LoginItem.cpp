/*
 * Switches start at login on and off by writing or removing one desktop entry. The file itself is
 * the only state: isEnabled() parses it afresh on each call, so edits made by other programs are
 * seen. Both constructors end in the one that derives path_ from a config folder, which lets a
 * caller point the class at another folder.
 */
#include "settings/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace karvo {
namespace {

QString configHome() {
    QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base-directory rules ignore a relative value.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    // Reached when the variable is unset, empty or relative.
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

XdgAutostart::XdgAutostart() : XdgAutostart(configHome()) {}

XdgAutostart::XdgAutostart(const QString& home)
    : path_(home + QStringLiteral("/autostart/" KARVO_APP_ID ".desktop")) {}

QByteArray XdgAutostart::entryText() {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Karvo\n"
           "Comment=Start Karvo at login\n"
           "Exec=karvo --autostart\n"
           "Icon=" KARVO_APP_ID "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// A missing or unreadable file counts as off. If a key is repeated, its last line wins.
bool XdgAutostart::isEnabled() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inEntry = false;
    bool hidden = false;
    bool ours = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Keys count only inside this group; those of any other group are skipped.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // Only the program's file name is compared: "/usr/bin/karvo --autostart" is cut at the
        // first space and reduced to "karvo".
        if (key == "Hidden")
            hidden = value == "true";
        else if (key == "Exec")
            ours = QFileInfo(QString::fromUtf8(value.split(' ').value(0))).fileName() ==
                   QLatin1String("karvo");
    }
    return ours && !hidden;
}

bool XdgAutostart::setEnabled(bool on, QString* error) {
    if (!on) {
        // exists() follows links and reports a dangling one as missing, so the link test is needed
        // to get it removed. With nothing there, off is already reached.
        if (!QFileInfo::exists(path_) && !QFileInfo(path_).isSymLink())
            return true;
        QFile file(path_);
        if (file.remove())
            return true;
        if (error)
            *error = file.errorString() + QStringLiteral(": ") + path_;
        return false;
    }
    const QString dir = QFileInfo(path_).absolutePath();
    // mkpath also succeeds when the folder exists.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot make the folder ") + dir;
        return false;
    }
    // QSaveFile replaces the target only at commit(), so a failed write leaves an earlier entry
    // intact.
    QSaveFile file(path_);
    const QByteArray text = entryText();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString() + QStringLiteral(": ") + path_;
        return false;
    }
    return true;
}

} // namespace karvo
