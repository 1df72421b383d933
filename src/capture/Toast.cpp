// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/Toast.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStringBuilder>
#include <QSvgRenderer>
#include <QWindow>

#include <cmath>
#include <numbers>

namespace karvo {
namespace {

// Shows a short message low on a display: a panel springs in, stays for a moment, springs out and
// is deleted. Toast keeps at most one current panel and drives it through delayed setView calls. A
// change of visibility starts a repeating tick, which moves the progress along a damped spring and
// then refreshes the window shape and the painting. With a compositor the panel is translucent and
// casts a blurred shadow; without one it is opaque and cut out by a mask. The delayed steps are
// bound to the panel, so replacing it drops them.
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 10;
constexpr int kIconSize = 16;
constexpr int kIconSpacing = 6;
constexpr double kCornerRadius = 15.0;
constexpr int kShadowBlur = 12;
constexpr int kShadowOffsetY = 6;
constexpr double kSpringSeconds = 1.0; // the spring has settled well before this

QFont toastFont() {
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Measuring and painting both ask this, so an icon name without a resource takes no room and
// leaves no gap before the text.
bool hasIcon(const QString& icon) {
    return !icon.isEmpty() &&
           QFile::exists(QStringLiteral(":/karvo/icons/") % icon % QStringLiteral(".svg"));
}

// Three box passes over the alpha channel approximate a Gaussian blur.
QImage blurredAlpha(const QImage& source, int radius) {
    QImage image = source.convertToFormat(QImage::Format_Alpha8);
    const int w = image.width(), h = image.height();
    // A radius of 12 gives a box of 4, a window of 9 pixels. Three passes then spread the edge by
    // 3 * 4 = 12 pixels.
    const int box = std::max(1, radius / 3);
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar& {
                return horizontal ? image.scanLine(o)[i] : image.scanLine(i)[o];
            };
            // The row or column is copied first, because the averages overwrite it in place while
            // the window still needs the old values.
            for (int i = 0; i < inner; ++i)
                line[static_cast<size_t>(i)] = at(i);
            // The window starts centred on pixel 0. Places outside the image count as zero but
            // still divide the sum, so coverage fades towards the borders.
            int sum = 0;
            for (int i = -box; i <= box; ++i)
                sum += i >= 0 && i < inner ? line[static_cast<size_t>(i)] : 0;
            for (int i = 0; i < inner; ++i) {
                at(i) = static_cast<uchar>(sum / (2 * box + 1));
                // Sliding the window costs one addition and one subtraction, whatever its width.
                // With a box of 4, the step from pixel 10 to 11 adds pixel 15 and drops pixel 6.
                const int add = i + box + 1, drop = i - box;
                sum += add < inner ? line[static_cast<size_t>(add)] : 0;
                sum -= drop >= 0 ? line[static_cast<size_t>(drop)] : 0;
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    return image;
}

} // namespace

double toastSpring(double from, double to, double seconds) {
    constexpr double response = 0.25, damping = 0.6;
    const double w0 = 2.0 * std::numbers::pi / response;
    const double wd = w0 * std::sqrt(1.0 - damping * damping);
    const double decay = std::exp(-damping * w0 * seconds);
    return to + (from - to) * decay *
                    (std::cos(wd * seconds) + damping * w0 / wd * std::sin(wd * seconds));
}

QPointF toastPanelPosition(const QSizeF& panelSize, const std::optional<QRectF>& screenFrame) {
    if (!screenFrame)
        return QPointF(0, 0);
    const QRectF& f = *screenFrame;
    const double x = f.x() + (f.width() - panelSize.width()) * 0.5;
    // The panel's bottom edge lies 40 points below the content's, which sits at one fifth of
    // the height from the screen's bottom.
    const double bottom = f.y() + f.height() - (f.height() * 0.2 - ToastPanel::kMargin);
    // On a 1920 by 1080 screen at the origin, with a margin of 40, the bottom is 1080 - (216 - 40)
    // = 904. A panel 180 by 120 then goes to (870, 784), and its content ends at 864, one fifth
    // above the screen's bottom.
    return QPointF(x, bottom - panelSize.height());
}

QSize ToastPanel::naturalContentSize(const ToastView& view) {
    const QFontMetricsF fm(toastFont());
    const bool icon = hasIcon(view.icon);
    const double text = fm.horizontalAdvance(view.message);
    // An icon adds 16 + 6 = 22 to the 32 of padding. The sums are rounded up so that a fractional
    // text width is not clipped.
    const double width = 2 * kPaddingX + (icon ? kIconSize + kIconSpacing : 0) + text;
    const double height = 2 * kPaddingY + std::max<double>(icon ? kIconSize : 0, fm.height());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

ToastPanel::ToastPanel(const ToastView& view, Scheduler& scheduler, bool composited)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      view_(view), scheduler_(scheduler), composited_(composited) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // This has to be settled before the native window exists, as an X11 window gets its alpha
    // channel from the visual it is created with.
    setAttribute(Qt::WA_TranslucentBackground, composited_);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Karvo"));

    const QSize natural = naturalContentSize(view_);
    contentSize_ = QSize(std::max(natural.width(), 100), std::max(natural.height(), 40));
    // The margin gives the shadow room: it reaches 6 + 12 = 18 pixels below the content.
    setFixedSize(contentSize_ + QSize(2 * kMargin, 2 * kMargin));
    // A panel made invisible starts at 0, so the first setView that shows it has a change to
    // animate.
    progress_ = view_.isVisible ? 1.0 : 0.0;

    // The shadow is blurred once and kept, since during the animation only its transform and
    // opacity change.
    if (composited_) {
        QImage shape(size(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, static_cast<int>(0.15 * 255)));
        p.drawRoundedRect(QRectF(contentRect()).translated(0, kShadowOffsetY), kCornerRadius,
                          kCornerRadius);
        p.end();
        const QImage alpha = blurredAlpha(shape, kShadowBlur);
        shadow_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        shadow_.fill(Qt::black);
        QPainter t(&shadow_);
        // The blurred alpha cuts the black fill, leaving black that is only as strong as the
        // coverage beneath it.
        t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        t.drawImage(0, 0, alpha);
    }
    // The first mask must be in place before the window is shown, or without a compositor its
    // whole rectangle would appear.
    updateShape();
}

void ToastPanel::setView(const ToastView& view) {
    const bool changed = view.isVisible != view_.isVisible;
    view_ = view;
    if (!changed)
        return;
    // The spring starts from where the panel is now, so a change halfway, say at 0.7, goes on from
    // 0.7 without a jump.
    springFrom_ = progress_;
    springTicks_ = 0;
    animation_ = scheduler_.repeating(kTickMs, this, [this] { tick(); });
}

void ToastPanel::tick() {
    ++springTicks_;
    // Time is counted in ticks, not read from a clock: a late tick slows the motion instead of
    // skipping part of it.
    const double t = springTicks_ * kTickMs / 1000.0;
    const double target = view_.isVisible ? 1.0 : 0.0;
    // The last tick sets the target itself, so the progress ends at exactly 0 or 1.
    progress_ = t >= kSpringSeconds ? target : toastSpring(springFrom_, target, t);
    if (t >= kSpringSeconds)
        animation_.reset();
    updateShape();
    update();
}

QTransform ToastPanel::contentTransform() const {
    // Grows from and shrinks towards the middle of the content's bottom edge.
    const QRectF content(contentRect());
    const QPointF anchor(content.center().x(), content.bottom());
    const double s = contentScale();
    QTransform t;
    // Qt applies the last call first: the anchor moves to the origin, the scale acts, and the
    // anchor moves back. With content from 40 to 80 and a scale of 0.5, the bottom stays at 80 and
    // the top comes to 60.
    t.translate(anchor.x(), anchor.y());
    t.scale(s, s);
    t.translate(-anchor.x(), -anchor.y());
    return t;
}

void ToastPanel::updateShape() {
    if (composited_)
        return;
    if (contentOpacity() < 0.05) {
        // Nothing to show; a region outside the window keeps the shape set (an empty one
        // would mean "no shape").
        setMask(QRegion(-1, -1, 1, 1));
        return;
    }
    // The outline goes through the same transform as the painting, so the mask and the capsule
    // keep the same edge at every size.
    QPainterPath path;
    path.addRoundedRect(QRectF(contentRect()), kCornerRadius, kCornerRadius);
    setMask(QRegion(contentTransform().map(path).toFillPolygon().toPolygon()));
}

void ToastPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setTransform(contentTransform());
    if (composited_)
        p.setOpacity(contentOpacity());

    const QRectF content(contentRect());
    if (!shadow_.isNull())
        p.drawImage(0, 0, shadow_);
    // A lightly tinted dark capsule; without a compositor nothing shows through, so opaque.
    p.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.4 * 255)), 0.5));
    p.setBrush(composited_ ? QColor(30, 30, 32, 214) : QColor(44, 44, 46));
    // Half of the 0.5 wide pen falls outside the path; the inset of 0.25 keeps it within the
    // content.
    p.drawRoundedRect(content.adjusted(0.25, 0.25, -0.25, -0.25), kCornerRadius, kCornerRadius);

    double x = content.x() + kPaddingX;
    if (hasIcon(view_.icon)) {
        const qreal dpr = devicePixelRatioF() * contentScale();
        // The icon is rendered at the device pixels it will cover: 32 at a ratio of 2 and full
        // scale. The lower limit of 1.0 keeps at least 16 while the panel is still small.
        const int pixels = static_cast<int>(std::ceil(kIconSize * std::max(dpr, 1.0)));
        QImage icon(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter ip(&icon);
        QSvgRenderer(QStringLiteral(":/karvo/icons/") % view_.icon % QStringLiteral(".svg"))
            .render(&ip);
        // White replaces the icon's own colours where it has coverage, so an icon of any colour
        // suits the dark capsule.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(icon.rect(), Qt::white);
        ip.end();
        p.drawImage(QRectF(x, content.center().y() - kIconSize / 2.0, kIconSize, kIconSize), icon);
        x += kIconSize + kIconSpacing;
    }
    p.setFont(toastFont());
    p.setPen(Qt::white);
    p.drawText(QRectF(x, content.y(), content.right() - x, content.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, view_.message);
}

Toast::Toast(ScreenProvider& screens, Scheduler& scheduler, const CompositorProbe& compositor,
             QObject* parent)
    : QObject(parent), screens_(screens), scheduler_(scheduler), compositor_(compositor) {}

Toast::~Toast() {
    // The panel is a top-level widget without a parent, so the QObject tree would not delete it.
    // Deleting null is harmless.
    delete currentToast_.data();
}

void Toast::dismiss() {
    // The panel's pending steps go with it.
    delete currentToast_.data();
    currentToast_ = nullptr;
}

void Toast::show(const QString& message, const QString& icon,
                 const std::optional<DisplayScreen>& screen) {
    dismiss(); // a new one replaces it at once
    auto* panel = new ToastPanel({message, icon, false}, scheduler_, compositor_.hasCompositor());

    const std::optional<DisplayScreen> target = screen ? screen : screens_.mainScreen();
    std::optional<QRectF> frame;
    if (target) {
        frame = target->frame;
        if (target->qscreen) {
            // Asking for the id creates the native window; until then windowHandle() may be null.
            // The screen is set before the panel is moved and shown.
            panel->winId();
            panel->windowHandle()->setScreen(target->qscreen);
        }
    }
    panel->move(toastPanelPosition(QSizeF(panel->size()), frame).toPoint());
    currentToast_ = panel;
    panel->show();

    QPointer<ToastPanel> weak(panel);
    // The panel is shown at progress 0 and turns visible on a later turn of the event loop, which
    // starts the spring.
    scheduler_.singleShot(0, panel, [weak, message, icon] {
        if (weak)
            weak->setView({message, icon, true});
    });
    // The 1500 ms run from the call to show and include the spring in.
    scheduler_.singleShot(1500, panel, [this, weak, message, icon] {
        if (!weak)
            return;
        weak->setView({message, icon, false});
        // After 300 ms less than one percent of the spring's way is left, so the window can go
        // before the full second of ticks is over.
        scheduler_.singleShot(300, weak, [this, weak] {
            if (!weak)
                return;
            weak->hide();
            // Only this panel's own entry is cleared; a newer toast stays current.
            if (currentToast_ == weak)
                currentToast_ = nullptr;
            // Deletion waits for the event loop, as this step runs in a callback bound to the
            // panel itself.
            weak->deleteLater();
        });
    });
}

} // namespace karvo
