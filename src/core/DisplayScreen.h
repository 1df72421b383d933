// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QString>

namespace karvo {

// A display as the window system knows it. Identity is the name (RandR monitor or output
// name), which is what the platform's screen equality compares on X11, within its X screen:
// each X screen of a display has monitors of its own, which may have the same names.
struct DisplayScreen {
    QString name;
    QRectF frame; // global points, Qt's top-left origin
    double scale = 1.0;
    QPointer<QScreen> qscreen; // absent in tests and after a display vanished
    int xScreen = 0;           // the X screen (":0.1" is 1); 0 elsewhere

    friend bool operator==(const DisplayScreen& a, const DisplayScreen& b) {
        return a.name == b.name && a.xScreen == b.xScreen;
    }
};

} // namespace karvo
