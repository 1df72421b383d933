// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PermissionWindow.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace karvo {
namespace {

// A dashed frame with a recording dot: the panel's symbol, in the secondary text colour.
QPixmap recordSymbol(const QColor& colour, qreal dpr) {
    // The bitmap holds 56 by 56 logical units at the screen's scale: with dpr 2 it is 112 by 112
    // pixels, while the painter below still works in 56 units because the ratio is set before it
    // starts.
    QPixmap pixmap(QSize(56, 56) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 3, Qt::DashLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawRoundedRect(QRectF(4, 10, 40, 32), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Centred on the frame's bottom right corner (4 + 40, 10 + 32); with radius 9 it reaches 53
    // and 51, inside the 56 units.
    p.drawEllipse(QPointF(44, 42), 9, 9);
    return pixmap;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.92);
    label->setFont(f);
    return label;
}

} // namespace

// Both callbacks are called without a check when their button is clicked, so neither may be empty.
// The panel does not close itself; that is left to the callbacks.
PermissionRequestView::PermissionRequestView(std::function<void()> onOpenSettings,
                                             std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 24, 0, 20);
    stack->setSpacing(20);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        recordSymbol(palette().color(QPalette::PlaceholderText), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    stack->addWidget(symbol);

    auto* title = new QLabel(tr("Screen Recording Permission Required"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title);

    auto* explanation = secondaryLabel(
        tr("Karvo needs screen recording permission to capture screenshots. This allows the "
           "app to see and capture the content on your screen."),
        this);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setContentsMargins(24, 0, 24, 0);
    stack->addWidget(explanation);

    auto* steps = new QGridLayout;
    steps->setContentsMargins(24, 0, 24, 0);
    steps->setHorizontalSpacing(8);
    steps->setVerticalSpacing(8);
    const QString texts[] = {tr("Click \"Open System Settings\" below"),
                             tr("Find Karvo in the list and enable it"),
                             tr("You may need to restart Karvo")};
    for (int i = 0; i < 3; ++i) {
        auto* number = secondaryLabel(QString::number(i + 1) + QLatin1Char('.'), this);
        number->setFixedWidth(16);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        steps->addWidget(number, i, 0);
        auto* text = secondaryLabel(texts[i], this);
        text->setWordWrap(true);
        steps->addWidget(text, i, 1, Qt::AlignTop);
    }
    stack->addLayout(steps);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* open = new QPushButton(tr("Open System Settings"), this);
    // This view is a plain widget, not a QDialog, so the default mark does not bring Return here
    // from other controls; keyPressEvent does that.
    open->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(open);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this,
            [onDismiss = std::move(onDismiss)] { onDismiss(); });
    connect(open, &QPushButton::clicked, this,
            [onOpenSettings = std::move(onOpenSettings)] { onOpenSettings(); });
    cancel_ = cancel;
    open_ = open;

    // As tall as its content at its fixed width: the wrapped lines decide the height.
    ensurePolished();
    // The word-wrapped labels give the layout a height that depends on the width; without one
    // heightForWidth would return -1. The final size is set here, so the controller can centre the
    // panel before showing it.
    setFixedSize(panelWidth, heightForWidth(panelWidth));
}

// Gets the keys that the focused child did not take itself. They go through click(), so a key and
// a mouse press run the same callback.
void PermissionRequestView::keyPressEvent(QKeyEvent* event) {
    // Escape is "Cancel" and Return "Open System Settings", whichever control has the focus.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            cancel_->click();
            return;
        }
        // The keypad's Enter comes as Key_Enter with KeypadModifier, which the test above lets
        // through; with Shift or Ctrl held the key goes to the base class.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            open_->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

PermissionWindowController::PermissionWindowController(std::function<void()> openSettings,
                                                       QObject* parent)
    : QObject(parent), openSettings_(std::move(openSettings)) {}

// The panel has no parent widget, so window_ alone owns it, and a panel still held is deleted here
// together with the controller.
PermissionWindowController::~PermissionWindowController() = default;

// A visible panel is only brought forward. With none, or one hidden by its close button, a new
// panel is built, placed and then shown.
void PermissionWindowController::showPermissionWindow() {
    if (window_ && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    // A panel let go with deleteLater can outlive this controller until the event loop deletes it;
    // the weak pointer then makes its callbacks do nothing.
    QPointer<PermissionWindowController> self(this);
    auto panel = std::make_unique<PermissionRequestView>(
        [self] {
            if (!self)
                return;
            // Without an openSettings callback the button still closes the panel.
            if (self->openSettings_)
                self->openSettings_();
            self->closePanel();
        },
        [self] {
            if (self)
                self->closePanel();
        });
    // A dialog with a title and a close button, stated outright rather than left to the
    // defaults of the window type: a fixed panel has nothing to minimise or maximise.
    panel->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    panel->setWindowTitle(QStringLiteral("Karvo"));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The size is already fixed, so this works before the first show. On an area of 1920 by
        // 1080 at the origin the centre is x 959, and half of the width 420 is 210, so the left
        // edge lands at 749.
        panel->move(area.center() - QPoint(panel->width() / 2, panel->height() / 2));
    }
    if (window_)
        window_.release()->deleteLater(); // the hidden one, closed by its window's button
    // window_ is null by now, either from the start or through the release above, so the
    // assignment deletes no panel.
    window_ = std::move(panel);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void PermissionWindowController::closePanel() {
    // Nothing is held when the panel was already let go, so a second close is harmless.
    if (!window_)
        return;
    // Hidden first, so that it leaves the screen at once although the object lives until the event
    // loop deletes it.
    window_->hide();
    // Called from the panel's own button: it goes once that click is over.
    window_.release()->deleteLater();
}

} // namespace karvo
