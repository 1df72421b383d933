// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QString>

namespace karvo {

struct PortalScreenshot {
    enum class Outcome {
        taken,
        refused, // the user or the desktop's permission said no (or the dialog was cancelled)
        failed,
    };
    Outcome outcome = Outcome::failed;
    QImage image; // the whole layout, when taken
    QString error;
};

// What the screenshot portal's Response means: 0 taken, 1 cancelled by the user, anything
// else ended by the desktop, which is how a denied permission arrives.
PortalScreenshot::Outcome portalOutcome(uint response);

// One non-interactive screenshot of every output through org.freedesktop.portal.Screenshot,
// waiting up to `timeoutMs` for the answer (a permission dialog may come first). The portal
// writes the image to a file: it is read and deleted at once. Blocks; any thread.
PortalScreenshot takePortalScreenshot(const QDBusConnection& bus, int timeoutMs);

} // namespace karvo
