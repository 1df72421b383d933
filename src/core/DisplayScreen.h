#pragma once

#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QString>

namespace karvo {

// A display as the window system knows it. Identity is the name (RandR monitor or output
// name), which is what the platform's screen equality compares on X11.
struct DisplayScreen {
    QString name;
    QRectF frame; // global points, Qt's top-left origin
    double scale = 1.0;
    QPointer<QScreen> qscreen; // absent in tests and after a display vanished

    friend bool operator==(const DisplayScreen& a, const DisplayScreen& b) {
        return a.name == b.name;
    }
};

} // namespace karvo
