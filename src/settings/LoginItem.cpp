// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LoginItem.h"

#include "core/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {
namespace {

// Turns starting at login on and off through a desktop entry in the user's autostart folder. An
// AutostartEnvironment, taken from the process or passed in, fixes the entry's path and the
// program it runs. setEnabled writes entryText, whose program execArgument encodes; isEnabled
// reads the file back and decodes it with execArguments, so the two must stay inverse. linkTarget
// finds the file behind a symbolic link, so that switching off a linked entry rewrites that file
// and keeps the link. The enabled state is not cached: isEnabled reads the file anew on each call.
QString userConfigHome() {
    QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base-directory rules ignore a relative value.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Compares device and inode, so two paths to one binary match even when their text differs,
// through links too. A path that cannot be looked up matches nothing, not even itself.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// The path with its folder as the system finds it, links in it followed; a `..` in a link's
// target climbs from the folder the link really is in, not from the name it was reached by.
std::optional<QByteArray> physical(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    // The last name is normally kept unresolved, since it may not exist yet or may be a link that
    // linkTarget follows next. An ending of `/`, `.` or `..` names a folder, so then the whole
    // path goes to realpath.
    const bool whole = name.isEmpty() || name == "." || name == "..";
    const QByteArray folder = whole ? path : slash == 0 ? QByteArray("/") : path.left(slash);
    char resolved[PATH_MAX];
    if (!::realpath(folder.constData(), resolved))
        return std::nullopt;
    const QByteArray real(resolved);
    if (whole)
        return real;
    // The root already ends in a slash: `/x` gives `/` + `x`, while `/a/x` with `/a` linked to
    // `/b` gives `/b/x`.
    return (real == "/" ? real : real + '/') + name;
}

bool isTrue(const QByteArray& value) {
    // The desktop's key-file reader takes 1 and 0 as well.
    return value == "true" || value == "1";
}

// Not the opposite of isTrue: a value such as `maybe` is neither, so isEnabled takes it as not
// hidden and not switched off.
bool isFalse(const QByteArray& value) {
    return value == "false" || value == "0";
}

} // namespace

AutostartEnvironment AutostartEnvironment::current() {
    AutostartEnvironment env;
    env.configHome = userConfigHome();
    env.program = QCoreApplication::applicationFilePath();
    env.searchPath = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return env;
}

XdgAutostart::XdgAutostart() : XdgAutostart(AutostartEnvironment::current()) {}

// The lambda runs at once, so the other folder is in place before the main constructor derives the
// entry's path from it.
XdgAutostart::XdgAutostart(const QString& home)
    : XdgAutostart([&home] {
          AutostartEnvironment env = AutostartEnvironment::current();
          env.configHome = home;
          return env;
      }()) {}

// path_ is built from env_, not from the moved-from env, so env_ has to stay declared before
// path_.
XdgAutostart::XdgAutostart(AutostartEnvironment env)
    : env_(std::move(env)),
      path_(env_.configHome + QStringLiteral("/autostart/" KARVO_APP_ID ".desktop")) {}

QString XdgAutostart::launchProgram() const {
    if (env_.program.isEmpty())
        return QStringLiteral("karvo");
    // A relative folder would be taken from wherever the login starts it.
    QStringList folders;
    for (const QString& folder : env_.searchPath)
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    // An empty list would make findExecutable search the process's own PATH, relative folders
    // included, so it is not called then.
    const QString found = folders.isEmpty()
                              ? QString()
                              : QStandardPaths::findExecutable(QStringLiteral("karvo"), folders);
    // The bare name is used only if the first match is this very program; another copy found first
    // would be started in its place.
    if (!found.isEmpty() && sameFile(found, env_.program))
        return QStringLiteral("karvo");
    return env_.program;
}

QByteArray XdgAutostart::entryText(bool enabled) const {
    QByteArray text = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Karvo\n"
                      "Comment=Start Karvo at login\n"
                      "Exec=";
    // Only the program goes through execArgument; ` --autostart` stays outside its quotes as a
    // second argument.
    text += execArgument(launchProgram()).toUtf8();
    text += " --autostart\n"
            "Icon=" KARVO_APP_ID "\n"
            "Terminal=false\n"
            "NoDisplay=true\n";
    // Both keys are written, since a desktop may heed just one: Hidden marks an entry as deleted
    // in the desktop entry standard, the other key is GNOME's.
    text += enabled ? "X-GNOME-Autostart-enabled=true\n"
                    : "X-GNOME-Autostart-enabled=false\nHidden=true\n";
    return text;
}

bool XdgAutostart::isEnabled() const {
    // Read without waiting: a FIFO there would hold the settings window in open().
    const SettingsFileBytes read = readSettingsBytes(path_);
    if (read.state != SettingsFileState::regular || read.readError)
        return false;
    bool inEntry = false;
    bool hidden = false;
    bool switchedOff = false;
    bool ours = false;
    // A repeated key overrides the earlier one. Trimming also drops the \r of Windows line ends.
    for (const QByteArray& raw : read.bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Keys in other groups, such as `[Desktop Action new]`, do not count.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        // Split at the first `=` only, so an Exec value may hold more of them.
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Hidden") {
            hidden = isTrue(value);
        } else if (key == "X-GNOME-Autostart-enabled") {
            switchedOff = isFalse(value);
        } else if (key == "Exec") {
            // An open quote or an empty value leaves ours false, as does an entry without Exec. By
            // name, `/old/place/karvo --autostart` counts even if that file is gone.
            const std::optional<QStringList> args = execArguments(QString::fromUtf8(value));
            // By name, or this very program under another name.
            ours = args && !args->isEmpty() &&
                   (QFileInfo(args->first()).fileName() == QLatin1String("karvo") ||
                    (QDir::isAbsolutePath(args->first()) && sameFile(args->first(), env_.program)));
        }
    }
    return ours && !hidden && !switchedOff;
}

bool XdgAutostart::setEnabled(bool on, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // isSymLink looks at the entry itself, so a dangling link counts as a link here, though
    // exists() would call it absent.
    const bool link = QFileInfo(path_).isSymLink();
    if (!on && !link) {
        if (!QFileInfo::exists(path_))
            return true;
        QFile file(path_);
        if (file.remove())
            return true;
        return fail(file.errorString() + QStringLiteral(": ") + path_);
    }
    QString why;
    // Without a link this gives path_ back, so switching on takes one route for plain and linked
    // entries.
    const std::optional<QString> target = linkTarget(path_, &why);
    if (!target)
        return fail(why);
    const SettingsFileState state = settingsFileState(*target);
    if (state == SettingsFileState::other)
        return fail(*target + QStringLiteral(" is not a regular file"));
    if (!on && state == SettingsFileState::absent)
        return true; // a link to nothing starts nothing
    const QString dir = QFileInfo(*target).absolutePath();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot make the folder ") + dir);
    QSaveFile file(*target);
    const QByteArray text = entryText(on);
    // The text goes to a temporary file that commit() renames over the target. A failed open, a
    // short write or a failed commit leaves the old entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return fail(file.errorString() + QStringLiteral(": ") + *target);
    return true;
}

// Works in three layers, which execArguments undoes in reverse. `/opt/my $app/karvo` holds a
// space, so it becomes `"/opt/my \$app/karvo"`, and the last pass doubles the backslash: `"/opt/my
// \\$app/karvo"`.
QString execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    QString quoted;
    // An empty argument needs quotes too, or it would vanish between the blanks.
    const bool needsQuotes =
        argument.isEmpty() ||
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        quoted += QLatin1Char('"');
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = argument;
    }
    // A single % would start a field code: `/opt/50%/karvo` is written `/opt/50%%/karvo`.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The string escapes come on top of the quoting: a reader undoes them first.
    QString escaped;
    for (const QChar c : std::as_const(quoted)) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

std::optional<QStringList> execArguments(const QString& value) {
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and stays.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        // An unknown escape keeps its backslash, so a hand-written `"\$"` still reaches the second
        // pass and yields `$` there.
        const QChar next = value[++i];
        if (next == QLatin1Char('s'))
            text += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        else
            text += QString(c) + next;
    }
    QStringList args;
    QString arg;
    // Set by an opening quote as well as by a character, so `""` yields an empty argument while a
    // run of blanks yields none.
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A closing quote does not end the argument: `a"b c"d` is one, `ab cd`.
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                       QStringLiteral("\"`$\\").contains(text[i + 1])) {
                arg += text[++i];
            } else {
                arg += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg)
                args << arg;
            arg.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArg = true;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args << arg;
    for (QString& a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

std::optional<QString> linkTarget(const QString& path, QString* error) {
    // As many links in a row as the system follows.
    constexpr int maxLinks = 40;
    QByteArray at = QFile::encodeName(path);
    // A chain of 40 links reaches its end in the 41st pass; a longer one, or a loop, runs out of
    // passes and fails below.
    for (int hop = 0; hop <= maxLinks; ++hop) {
        struct stat st {};
        // Nothing there (or no folder yet): the write makes it, or says why it cannot.
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return QFile::decodeName(at);
        // Some file systems report size 0 for a link; the buffer then gets room for the longest
        // path.
        QByteArray target(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(at.constData(), target.data(), target.size());
        if (n < 0) {
            if (error)
                *error = QStringLiteral("cannot read the link ") + QFile::decodeName(at) +
                         QStringLiteral(": ") + systemError(errno);
            return std::nullopt;
        }
        // readlink returns a length and writes no terminating zero, so the spare bytes are cut
        // off.
        target.truncate(n);
        // With at `/h/auto/k` and target `../dot/k` this gives `/h/auto/../dot/k`; if `/h/auto` is
        // a link to `/d/auto`, physical makes it `/d/dot/k`.
        const QByteArray next =
            target.startsWith('/') ? target : at.left(at.lastIndexOf('/') + 1) + target;
        const std::optional<QByteArray> resolved = physical(next);
        if (!resolved) {
            if (error)
                *error = QStringLiteral("the link ") + QFile::decodeName(at) +
                         QStringLiteral(" points to ") + QFile::decodeName(target) +
                         QStringLiteral(", in a folder that cannot be reached: ") +
                         systemError(errno);
            return std::nullopt;
        }
        at = *resolved;
    }
    if (error)
        *error = QStringLiteral("too many links in a row at ") + path;
    return std::nullopt;
}

} // namespace karvo
