#pragma once

#include "app/AppState.h"
#include "app/SettingsPlacement.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

namespace karvo {

class SettingsWindow;

// Serves AppState's requests for the settings window: makes it once, shows it, and on the
// next turn of the event loop places it on the pointer's screen and raises it.
class SettingsScene final : public QObject {
    Q_OBJECT
public:
    struct Desktop {
        std::function<QList<PlacementScreen>()> screens; // primary first
        std::function<QPoint()> pointer;
        std::function<void(QWidget*)> activate; // raise and focus through the window manager
    };

    SettingsScene(AppState& state, Scheduler& scheduler, Desktop desktop,
                  QObject* parent = nullptr);
    ~SettingsScene() override;

    void openSettingsWindow();
    void placeSettingsWindow();
    SettingsWindow* window() const { return window_.get(); }

    // The program's desktop: QScreen, QCursor and the window's own activation.
    static Desktop qtDesktop(std::function<void(QWidget*)> activate);

private:
    AppState& state_;
    Scheduler& scheduler_;
    Desktop desktop_;
    std::unique_ptr<SettingsWindow> window_;
    bool placed_ = false;
};

} // namespace karvo
