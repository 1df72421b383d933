#include "app/SettingsScene.h"

#include "platform/FilePages.h"
#include "platform/IdleRelease.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>

#include <memory>
#include <vector>

namespace karvo {

SettingsScene::SettingsScene(AppState& state, Scheduler& scheduler, Desktop desktop,
                             SettingsContent content, QObject* parent)
    : QObject(parent), state_(state), scheduler_(scheduler), desktop_(std::move(desktop)),
      content_(std::move(content)) {
    connect(&state_, &AppState::shouldOpenSettingsChanged, this, [this](bool on) {
        if (on)
            openSettingsWindow();
    });
}

SettingsScene::~SettingsScene() {
    delete window_.data();
    delete closing_.data(); // closed, and the event loop ended before it was deleted
}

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
    // Text shaping, fonts and widget code are mapped from files: what the window touched of
    // them stays resident until the kernel is told it may go.
    auto before = std::make_shared<std::vector<FileMapping>>();
    d.windowComing = [before] {
        if (before->empty())
            *before = readOnlyFileMappings();
    };
    d.windowGone = [] {
        // The style's pixmaps of buttons and tabs; the next window paints them again.
        QPixmapCache::clear();
        trimHeap();
    };
    d.idleAfterWindow = [before] {
        pageOut(grownMappings(*before, readOnlyFileMappings()));
        before->clear();
    };
    return d;
}

void SettingsScene::openSettingsWindow() {
    if (!window_) {
        if (desktop_.windowComing)
            desktop_.windowComing();
        ++windows_;
        window_ = new SettingsWindow(state_, content_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &SettingsWindow::closed, this, &SettingsScene::windowClosed);
        if (lastPosition_)
            window_->move(*lastPosition_);
    }
    window_->show();
    // Placed once it exists on screen and has its size.
    scheduler_.singleShot(0, this, [this] { placeSettingsWindow(); });
}

void SettingsScene::windowClosed() {
    if (placed_)
        lastPosition_ = window_->pos();
    // Deleted on the next turn of the event loop (WA_DeleteOnClose); what it held goes after.
    connect(window_, &QObject::destroyed, this, [this] {
        scheduler_.singleShot(0, this, [this] {
            if (window_)
                return;
            if (desktop_.windowGone)
                desktop_.windowGone();
            scheduler_.singleShot(idleDelayMs, this, [this, made = windows_] {
                if (!window_ && made == windows_ && desktop_.idleAfterWindow)
                    desktop_.idleAfterWindow();
            });
        });
    });
    closing_ = window_;
    window_ = nullptr;
}

void SettingsScene::placeSettingsWindow() {
    if (window_) {
        // The window's own size, not its frame's: while it moves between monitors of
        // different scales the frame is still measured at the old scale (twice the size).
        const std::optional<QPoint> origin =
            settingsWindowOrigin(desktop_.screens(), desktop_.pointer(),
                                 QRect(window_->pos(), window_->size()), !placed_);
        placed_ = true;
        if (origin)
            window_->move(*origin);
        window_->raise();
        window_->activateWindow();
        if (desktop_.activate)
            desktop_.activate(window_.data());
    }
    state_.setShouldOpenSettings(false);
}

} // namespace karvo
