// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Compositor.h"
#include "platform/OutcomeServices.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace karvo {

// What a toast shows: the icon, then the message, on one line. Hidden means half size and
// fully transparent; changes between the two animate.
struct ToastView {
    QString message;
    QString icon; // "checkmark.circle.fill", "xmark.circle.fill", "doc.text"
    bool isVisible = false;
};

// The spring of the toast's changes: 0.25 s response, damping fraction 0.6, at rest at start.
double toastSpring(double from, double to, double seconds);

// Top-left corner (Qt's global coordinates, y down) of a toast panel: centred across the
// screen with the content's bottom edge at one fifth of the screen's height; the origin when
// there is no screen.
QPointF toastPanelPosition(const QSizeF& panelSize, const std::optional<QRectF>& screenFrame);

// The toast's window: the content with a 40-point margin on every side for its shadow and
// its growth from half size. Never takes focus, never takes the pointer.
class ToastPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 40;
    static constexpr int kTickMs = 16;

    ToastPanel(const ToastView& view, Scheduler& scheduler, bool composited);

    static QSize naturalContentSize(const ToastView& view);

    // Replaces the view; a change of isVisible starts the spring from where it stands.
    void setView(const ToastView& view);
    const ToastView& view() const { return view_; }
    QRect contentRect() const { return QRect(QPoint(kMargin, kMargin), contentSize_); }
    double progress() const { return progress_; } // 0 hidden, 1 visible; overshoots
    double contentScale() const { return 0.5 + 0.5 * progress_; }
    double contentOpacity() const { return std::clamp(progress_, 0.0, 1.0); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void updateShape();
    QTransform contentTransform() const;

    ToastView view_;
    Scheduler& scheduler_;
    bool composited_;
    QSize contentSize_;
    QImage shadow_;
    double progress_ = 0.0;
    double springFrom_ = 0.0;
    int springTicks_ = 0;
    std::unique_ptr<RepeatingTimer> animation_;
};

// Short messages after a capture, one at a time: a new one replaces the one on screen at once.
class Toast final : public QObject, public ToastPresenter {
    Q_OBJECT
public:
    Toast(ScreenProvider& screens, Scheduler& scheduler, const CompositorProbe& compositor,
          QObject* parent = nullptr);
    ~Toast() override;

    void show(const QString& message, const QString& icon,
              const std::optional<DisplayScreen>& screen) override;
    void dismiss() override;
    ToastPanel* currentToast() const { return currentToast_; }

private:
    ScreenProvider& screens_;
    Scheduler& scheduler_;
    const CompositorProbe& compositor_;
    QPointer<ToastPanel> currentToast_;
};

} // namespace karvo
