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

// Serves AppState's requests for the settings window: makes it when there is none, shows it,
// and on the next turn of the event loop places it on the pointer's screen and raises it. A
// closed window is destroyed with its tabs, so that an idle instance keeps none of it; the next
// one comes back where the last one was.
class SettingsScene final : public QObject {
    Q_OBJECT
public:
    struct Desktop {
        std::function<QList<PlacementScreen>()> screens; // primary first
        std::function<QPoint()> pointer;
        std::function<void(QWidget*)> activate; // raise and focus through the window manager
        // After a closed window is gone: hand back what it alone used (caches, the heap).
        std::function<void()> windowGone;
    };

    SettingsScene(AppState& state, Scheduler& scheduler, Desktop desktop,
                  SettingsContent content = {}, QObject* parent = nullptr);
    ~SettingsScene() override;

    void openSettingsWindow();
    void placeSettingsWindow();
    // The open window; none once it was closed.
    SettingsWindow* window() const { return window_.data(); }

    // The program's desktop: QScreen, QCursor, the window's own activation, and the pixmap
    // cache and heap given back after a close.
    static Desktop qtDesktop(std::function<void(QWidget*)> activate);

private:
    void windowClosed();

    AppState& state_;
    Scheduler& scheduler_;
    Desktop desktop_;
    SettingsContent content_;
    QPointer<SettingsWindow> window_;
    QPointer<SettingsWindow> closing_;
    // Where the last window stood when it was closed (after the first placement).
    std::optional<QPoint> lastPosition_;
    bool placed_ = false;
};

} // namespace karvo
