// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;

namespace karvo {

// The panel that explains a missing screen-capture permission: why, the three steps, and
// the buttons "Cancel" (Escape) and "Open System Settings" (Return).
class PermissionRequestView final : public QWidget {
    Q_OBJECT
public:
    // Its width; the height follows from the content.
    static constexpr int panelWidth = 420;

    PermissionRequestView(std::function<void()> onOpenSettings, std::function<void()> onDismiss,
                          QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* cancel_ = nullptr;
    QPushButton* open_ = nullptr;
};

// One panel at a time. Its buttons close it for good; its window's close button only hides
// it, and the next request builds a fresh one.
class PermissionWindowController final : public QObject {
    Q_OBJECT
public:
    explicit PermissionWindowController(std::function<void()> openSettings,
                                        QObject* parent = nullptr);
    ~PermissionWindowController() override;

    void showPermissionWindow();
    QWidget* window() const { return window_.get(); }

private:
    void closePanel();

    std::function<void()> openSettings_;
    std::unique_ptr<QWidget> window_;
};

} // namespace karvo
