#pragma once

#include <QString>

namespace karvo {

// Whether Karvo starts when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // False with the reason in *error; nothing changed then.
    virtual bool setEnabled(bool on, QString* error) = 0;
};

// The XDG autostart entry $XDG_CONFIG_HOME/autostart/app.karvo.Karvo.desktop, which desktops
// run at login: `karvo --autostart`.
class XdgAutostart final : public LoginItem {
public:
    // The user's config folder ($XDG_CONFIG_HOME, else ~/.config).
    XdgAutostart();
    explicit XdgAutostart(const QString& configHome);

    const QString& entryPath() const { return path_; }
    // The entry is there, ours (it runs karvo) and not hidden.
    bool isEnabled() const override;
    // On: writes the entry in one step. Off: removes it.
    bool setEnabled(bool on, QString* error) override;

    static QByteArray entryText();

private:
    QString path_;
};

} // namespace karvo
