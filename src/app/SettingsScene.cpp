// SPDX-License-Identifier: GPL-3.0-or-later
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
namespace {

QList<QScreen*> primaryFirst() {
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeOne(primary);
        screens.prepend(primary);
    }
    return screens;
}

} // namespace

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
        for (QScreen* s : primaryFirst())
            list.push_back({s->geometry(), s->availableGeometry()});
        return list;
    };
    d.useScreen = [](QWidget* window, int index) {
        const QList<QScreen*> screens = primaryFirst();
        if (index >= 0 && index < screens.size())
            window->setScreen(screens[index]);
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
        placeNewWindow();
    }
    window_->show();
    // Raised once it exists on screen.
    scheduler_.singleShot(0, this, [this] { placeSettingsWindow(); });
}

void SettingsScene::placeNewWindow() {
    // Its screen and position are chosen before it is first mapped: moved to a monitor of
    // another scale while the window manager is still taking it in, the window can keep the
    // size it had at the old scale.
    window_->adjustSize();
    const QList<PlacementScreen> screens = desktop_.screens();
    const QPoint pointer = desktop_.pointer();
    // The first one is centred; a later one comes back where the last one was, if that is on
    // the pointer's screen.
    const QPoint at = lastPosition_.value_or(window_->pos());
    const std::optional<QPoint> origin = settingsWindowOrigin(
        screens, pointer, QRect(at, window_->size()), !lastPosition_.has_value());
    if (desktop_.useScreen)
        desktop_.useScreen(window_.data(), screenOfPointer(screens, pointer));
    // Centred by its own geometry: its frame is not known before it is mapped. Put back by its
    // frame's corner, which pos() gave when it closed.
    if (origin)
        window_->setGeometry(QRect(*origin, window_->size()));
    else if (lastPosition_)
        window_->move(*lastPosition_);
}

void SettingsScene::windowClosed() {
    lastPosition_ = window_->pos();
    state_.setShowsFirstRunLine(false); // said once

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
        const std::optional<QPoint> origin = settingsWindowOrigin(
            desktop_.screens(), desktop_.pointer(), QRect(window_->pos(), window_->size()));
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
