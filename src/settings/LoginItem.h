// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace karvo {

// Whether Karvo starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // False with the reason in *error; nothing changed then.
    virtual bool setEnabled(bool on, QString* error) = 0;
};

// What the autostart entry depends on, from this process unless a test says otherwise.
struct AutostartEnvironment {
    QString configHome;     // $XDG_CONFIG_HOME, else ~/.config
    QString program;        // this program's absolute path
    QStringList searchPath; // the folders of $PATH

    static AutostartEnvironment current();
};

// The XDG autostart entry $XDG_CONFIG_HOME/autostart/app.karvo.Karvo.desktop, which desktops
// run at login: `karvo --autostart`.
class XdgAutostart final : public LoginItem {
public:
    XdgAutostart();
    // Another config folder; the program and PATH of this process.
    explicit XdgAutostart(const QString& configHome);
    explicit XdgAutostart(AutostartEnvironment env);

    const QString& entryPath() const { return path_; }
    // The entry is there, ours (it runs karvo), and neither hidden nor switched off by the
    // desktop (X-GNOME-Autostart-enabled=false, which GNOME's startup settings write).
    bool isEnabled() const override;
    // On: writes our entry in one step, in the file a link at the entry's place names. Off:
    // removes the entry; a link stays, and the file it names gets the entry switched off.
    bool setEnabled(bool on, QString* error) override;

    // The entry switching on writes; off, the one written through a link.
    QByteArray entryText(bool enabled = true) const;
    // What the entry runs: `karvo` when PATH finds this very program by that name (so that a
    // copy unpacked into a prefix on PATH may move), else the program's absolute path.
    QString launchProgram() const;

private:
    AutostartEnvironment env_;
    QString path_;
};

// One argument of an Exec key as the desktop entry format wants it: in double quotes when it
// holds a reserved character (with ", `, $ and \ escaped inside), % doubled, then escaped as a
// string value (\\, \n, \t, \r).
QString execArgument(const QString& argument);
// The arguments an Exec value runs, its escapes and quotes undone; none when a quote is left
// open.
std::optional<QStringList> execArguments(const QString& value);

// The file that writing to path changes: symbolic links followed, a relative one against the
// folder the link is in as the system finds it (through that folder's own links). The path
// itself when nothing is there. None, with the reason in *error, for a loop or a link into a
// folder that does not exist.
std::optional<QString> linkTarget(const QString& path, QString* error);

} // namespace karvo
