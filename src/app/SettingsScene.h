// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppState.h"
#include "app/SettingsPlacement.h"
#include "app/SettingsWindow.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

namespace karvo {

// Serves AppState's requests for the settings window: makes it when there is none, placed on
// the pointer's screen before it is shown, shows it, and on the next turn of the event loop
// brings it to the pointer's screen if it is elsewhere and raises it. A closed window is
// destroyed with its tabs, so that an idle instance keeps none of it; the next one comes back
// where the last one was.
class SettingsScene final : public QObject {
    Q_OBJECT
public:
    static constexpr int idleDelayMs = 30000;

    struct Desktop {
        std::function<QList<PlacementScreen>()> screens; // primary first
        std::function<QPoint()> pointer;
        std::function<void(QWidget*)> activate; // raise and focus through the window manager
        // Before a window is first shown: made for screens()[i], at that screen's scale.
        std::function<void(QWidget*, int)> useScreen;
        // Before a new window is made, and after a closed one is gone: to hand back what it
        // alone used (caches, the heap).
        std::function<void()> windowComing;
        std::function<void()> windowGone;
        // idleDelayMs after a close when no window came since: the code and font pages it
        // touched. Not at once, so that opening it again soon reads none of them back.
        std::function<void()> idleAfterWindow;
    };

    SettingsScene(AppState& state, Scheduler& scheduler, Desktop desktop,
                  SettingsContent content = {}, QObject* parent = nullptr);
    ~SettingsScene() override;

    void openSettingsWindow();
    void placeSettingsWindow();
    // The open window; none once it was closed.
    SettingsWindow* window() const { return window_.data(); }

    // The program's desktop: QScreen, QCursor, the window's own activation, and after a close
    // the pixmap cache, the heap and the file pages the window touched given back.
    static Desktop qtDesktop(std::function<void(QWidget*)> activate);

private:
    void windowClosed();
    void placeNewWindow();

    AppState& state_;
    Scheduler& scheduler_;
    Desktop desktop_;
    SettingsContent content_;
    QPointer<SettingsWindow> window_;
    QPointer<SettingsWindow> closing_;
    // Where the last window stood when it was closed.
    std::optional<QPoint> lastPosition_;
    int windows_ = 0; // made so far, so that a later window cancels the idle release
};

} // namespace karvo
