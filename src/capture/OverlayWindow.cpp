// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/OverlayWindow.h"

#include "core/CrossCursor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

namespace karvo {

OverlayWindow::OverlayWindow(const QImage& image, const DisplayScreen& screen,
                             KeyboardGrab& keyboard)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      keyboard_(keyboard) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus, false);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(tr("Karvo Capture"));
    // Place the native window before it exists so it is created at the display's scale.
    winId();
    if (screen.qscreen)
        windowHandle()->setScreen(screen.qscreen);
    setGeometry(screen.frame.toRect());

    selectionView_ = new SelectionOverlayView(this);
    selectionView_->setGeometry(rect());
    selectionView_->setScreenshot(image);
    selectionView_->installEventFilter(this);
    setFocusProxy(selectionView_);

    grabRetry_.setInterval(20);
    connect(&grabRetry_, &QTimer::timeout, this, &OverlayWindow::retryKeyboardGrab);

    // The view reports to the window, the window to whoever installed its callbacks.
    QPointer<OverlayWindow> self(this);
    auto& v = selectionView_->callbacks;
    v.onCancel = [self] {
        if (self)
            fire(self->callbacks.onCancel);
    };
    v.onSelectionComplete = [self](const QRectF& r) {
        if (self)
            fire(self->callbacks.onSelectionComplete, r);
    };
    v.onCopyImage = [self](const QRectF& r) {
        if (self)
            fire(self->callbacks.onCopyImage, r);
    };
    v.onCopyAnnotatedImage = [self](const QImage& i) {
        if (self)
            fire(self->callbacks.onCopyAnnotatedImage, i);
    };
    v.onCopyAllText = [self] {
        if (self)
            fire(self->callbacks.onCopyAllText);
    };
    v.onCopySelectedText = [self](const TextRegions& t) {
        if (self)
            fire(self->callbacks.onCopySelectedText, t);
    };
    v.onSaveImage = [self](const QRectF& r) {
        if (self)
            fire(self->callbacks.onSaveImage, r);
    };
    v.onSaveAnnotatedImage = [self](const QImage& i) {
        if (self)
            fire(self->callbacks.onSaveAnnotatedImage, i);
    };
    targetScreen = screen;
}

OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::setViewCaptureMode(CaptureMode mode) {
    if (selectionView_)
        selectionView_->captureMode = mode;
}

void OverlayWindow::showFrozen() {
    // A Wayland client cannot place its windows: full screen on the window's own output is
    // how it covers one.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        showFullScreen();
    else
        show();
    raise();
    repaint();
}

void OverlayWindow::activate() {
    raise();
    activateWindow();
    if (selectionView_)
        selectionView_->setFocus(Qt::ActiveWindowFocusReason);
    // Holding the keyboard keeps Escape ours even where a window manager refuses focus to
    // an override-redirect window. Launched from a desktop shortcut, the desktop still holds
    // the keyboard until the key is released: keep trying for a second.
    grabAttempts_ = 0;
    if (!keyboard_.grab(static_cast<std::uint32_t>(winId())))
        grabRetry_.start();
    setCursor(crossCursor());
}

void OverlayWindow::retryKeyboardGrab() {
    if (!isVisible() || ++grabAttempts_ > 50 || keyboard_.grab(static_cast<std::uint32_t>(winId())))
        grabRetry_.stop();
}

void OverlayWindow::deactivate() {
    // Only an ending capture lets go of the keyboard, and the window leaves with it: a
    // repaint of a 4K view meanwhile would only delay that.
    setUpdatesEnabled(false);
    grabRetry_.stop();
    keyboard_.release();
}

void OverlayWindow::dismiss() {
    deactivate();
    hide();
}

void OverlayWindow::showTextRegions(const TextRegions& regions) {
    if (selectionView_)
        selectionView_->showTextRegions(regions);
}

void OverlayWindow::ensureActive() {
    if (!isVisible() || isActiveWindow())
        return;
    activate();
}

void OverlayWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        fire(callbacks.onCancel);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayWindow::eventFilter(QObject* watched, QEvent* event) {
    // A press on an overlay that is not active takes the keyboard and still reaches the
    // editor: X delivers the first click to the window under the pointer.
    if (watched == selectionView_ && event->type() == QEvent::MouseButtonPress)
        ensureActive();
    return QWidget::eventFilter(watched, event);
}

void OverlayWindow::resizeEvent(QResizeEvent* event) {
    if (selectionView_)
        selectionView_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

bool OverlayWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && selectionView_) {
        selectionView_->setFocus(Qt::ActiveWindowFocusReason);
        setCursor(crossCursor());
    }
    return QWidget::event(event);
}

} // namespace karvo
