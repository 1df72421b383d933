// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CommandLine.h"

#include <QObject>

#include <memory>
#include <string>

namespace karvo {

class OverlayController;
class InstanceServer;
namespace update {
class UpdaterManager;
}
class AppState;
class SettingsScene;
class StatusBarController;
class PermissionWindowController;
class DesktopActivation;
struct SettingsTabsServices;

// The resident instance: owns the capture controller and answers forwarded requests.
class Application final : public QObject {
    Q_OBJECT
public:
    Application();
    ~Application() override;

    // Listens for forwarded requests on the socket at this path.
    bool start(const std::string& socketPath, QString* error);
    // The launch sequence, then the command this process was started with.
    void launch(const Command& initial);
    void run(const Command& command);
    std::string handleRequest(const std::string& line);

    OverlayController& controller() { return *controller_; }
    update::UpdaterManager& updaterManager() { return *updater_; }
    AppState& appState() { return *appState_; }

private:
    // After an update: the new program takes over from this one.
    void restart();
    void requestSettingsWhenFree();
    // The name and the object of the application on the session bus.
    void registerOnBus();
    // What a new settings window's tabs work on.
    SettingsTabsServices settingsTabsServices();

    struct Services;
    // Declared first, so that the controller, which uses them, goes before them.
    std::unique_ptr<Services> services_;
    // The controller hands them previews and permission requests: they outlive it.
    std::unique_ptr<StatusBarController> statusBar_;
    std::unique_ptr<PermissionWindowController> permissionWindow_;
    std::unique_ptr<OverlayController> controller_;
    std::unique_ptr<update::UpdaterManager> updater_;
    std::unique_ptr<AppState> appState_;
    std::unique_ptr<SettingsScene> settings_;
    InstanceServer* server_ = nullptr;
    DesktopActivation* activation_ = nullptr;
    std::string socketPath_;
};

} // namespace karvo
