// SPDX-License-Identifier: GPL-3.0-or-later
// The permission panel as Karvo shows it, on the test desktop: its X window id
// ("window ID") and then "ready" once it is shown; "open" when its button asks for the
// settings. It runs until it is killed or the X server goes away.

#include "app/PermissionWindow.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    karvo::PermissionWindowController controller([] {
        std::printf("open\n");
        std::fflush(stdout);
    });
    controller.showPermissionWindow();
    // Shown, its native window exists: the window manager takes it from here.
    std::printf("window %llu\nready\n",
                static_cast<unsigned long long>(controller.window()->winId()));
    std::fflush(stdout);
    return QApplication::exec();
}
