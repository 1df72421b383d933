/*
 * Queries Qt afresh on each call and keeps no list of its own, so a display plugged in or removed
 * shows in the next answer. One converter serves both the list and the main screen.
 */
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

} // namespace

// The screen must not be null: it is read at once. Qt keeps ownership of the QScreen and deletes
// it when the display goes.
DisplayScreen displayScreenFor(QScreen* screen) {
    DisplayScreen d;
    d.name = screen->name();
    d.frame = QRectF(screen->geometry());
    d.scale = screen->devicePixelRatio();
    d.qscreen = screen;
    return d;
}

ScreenProvider& systemScreens() {
    static QtScreens screens;
    return screens;
}

} // namespace karvo
