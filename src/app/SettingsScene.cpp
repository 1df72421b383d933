#include "app/SettingsScene.h"

#include "app/SettingsWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace karvo {

SettingsScene::SettingsScene(AppState& state, Scheduler& scheduler, Desktop desktop,
                             QObject* parent)
    : QObject(parent), state_(state), scheduler_(scheduler), desktop_(std::move(desktop)) {
    connect(&state_, &AppState::shouldOpenSettingsChanged, this, [this](bool on) {
        if (on)
            openSettingsWindow();
    });
}

SettingsScene::~SettingsScene() = default;

SettingsScene::Desktop SettingsScene::qtDesktop(std::function<void(QWidget*)> activate) {
    Desktop d;
    d.screens = [] {
        QList<PlacementScreen> list;
        QList<QScreen*> screens = QGuiApplication::screens();
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            screens.removeOne(primary);
            screens.prepend(primary);
        }
        for (QScreen* s : std::as_const(screens))
            list.push_back({s->geometry(), s->availableGeometry()});
        return list;
    };
    d.pointer = [] { return QCursor::pos(); };
    d.activate = std::move(activate);
    return d;
}

void SettingsScene::openSettingsWindow() {
    if (!window_)
        window_ = std::make_unique<SettingsWindow>(state_);
    window_->show();
    // Placed once it exists on screen and has its size.
    scheduler_.singleShot(0, this, [this] { placeSettingsWindow(); });
}

void SettingsScene::placeSettingsWindow() {
    if (window_) {
        const std::optional<QPoint> origin = settingsWindowOrigin(
            desktop_.screens(), desktop_.pointer(), window_->frameGeometry(), !placed_);
        placed_ = true;
        if (origin)
            window_->move(*origin);
        window_->raise();
        window_->activateWindow();
        if (desktop_.activate)
            desktop_.activate(window_.get());
    }
    state_.setShouldOpenSettings(false);
}

} // namespace karvo
