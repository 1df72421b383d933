// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace karvo {
namespace {

class QtScreens final : public ScreenProvider {
public:
    QList<DisplayScreen> screens() const override {
        QList<DisplayScreen> result;
        const auto all = QGuiApplication::screens();
        for (QScreen* s : all)
            result.append(displayScreenFor(s));
        return result;
    }
    std::optional<DisplayScreen> mainScreen() const override {
        if (QScreen* s = QGuiApplication::primaryScreen())
            return displayScreenFor(s);
        return std::nullopt;
    }
    QPointF pointerPosition() const override { return QCursor::pos(); }
};

// The X screen `screen` lies on. Qt's X11 platform makes each X screen a virtual desktop of
// its own (the screens' virtual siblings), adds them in the order of the X screens, and puts
// the primary screen, on the display's own X screen (":0.1" is 1), first.
int xScreenOf(QScreen* screen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    const QList<QScreen*> all = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary || primary->virtualSiblings().size() == all.size())
        return 0; // one X screen
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    const int own = dot > colon && colon >= 0 ? display.mid(dot + 1).toInt() : 0;
    if (primary->virtualSiblings().contains(screen))
        return own;
    int number = 0;
    QList<QScreen*> seen = primary->virtualSiblings();
    for (QScreen* s : all) {
        if (seen.contains(s))
            continue;
        if (number == own)
            ++number;
        if (s->virtualSiblings().contains(screen))
            return number;
        seen += s->virtualSiblings();
        ++number;
    }
    return 0;
}

} // namespace

DisplayScreen displayScreenFor(QScreen* screen) {
    DisplayScreen d;
    d.name = screen->name();
    d.frame = QRectF(screen->geometry());
    d.scale = screen->devicePixelRatio();
    d.qscreen = screen;
    d.xScreen = xScreenOf(screen);
    return d;
}

ScreenProvider& systemScreens() {
    static QtScreens screens;
    return screens;
}

} // namespace karvo
