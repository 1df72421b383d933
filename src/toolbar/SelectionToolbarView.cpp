// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/SelectionToolbarView.h"

#include "toolbar/Backdrop.h"
#include "toolbar/ColorPalette.h"
#include "toolbar/ToolbarButton.h"
#include "toolbar/ToolbarUnderlay.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace karvo::toolbar {
namespace {

// Screen readers see the bar as a tool bar holding its buttons.
QAccessibleInterface* accessibleToolbar(const QString& className, QObject* object) {
    // Qt passes in the class name of the object it needs an interface for; a null answer leaves
    // the object to the other factories.
    if (className == QLatin1String("karvo::toolbar::SelectionToolbarView") && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ToolBar,
                                     SelectionToolbarView::tr("Selection toolbar"));
    return nullptr;
}

void installAccessibility() {
    // Factories are registered for the whole process, so one installation serves every view.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(accessibleToolbar);
        installed = true;
    }
}

} // namespace

// Creates one button per item at its place in the shared layout and wires it to the view, which
// does the painting. `parent` holds the view; `layer` receives what reaches outside the bar, and
// without one there is no underlay and no palette is created.
SelectionToolbarView::SelectionToolbarView(Scheduler& scheduler, QWidget* layer, QWidget* parent)
    : QWidget(parent), scheduler_(&scheduler), layer_(layer), tooltipOpacity_(scheduler, this) {
    installAccessibility();
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(tr("Selection toolbar"));
    // Holds until the first place, which chooses the scheme from the pixels behind the bar.
    scheme_ = schemeWithInk(false);
    const Layout& l = toolbar::layout();
    for (Item item : items) {
        auto* b = new ToolbarButton(item, scheduler, this);
        b->setGeometry(l.buttons[index(item)].toRect());
        b->onLookChanged = [this, b] {
            // toAlignedRect rounds outwards, so a fractional edge is still repainted.
            update(buttonPaintRect(QRectF(b->geometry())).toAlignedRect());
        };
        b->onHoverChanged = [this, item](bool hovered) { hoverChanged(item, hovered); };
        connect(b, &QAbstractButton::clicked, this, [this, item] { clicked(item); });
        buttons_[index(item)] = b;
    }
    if (layer_) {
        underlay_ = new ToolbarUnderlay(layer_);
        underlay_->setScheme(scheme_);
    }
    setContent(ToolbarContent{});
}

// These widgets live in the layer and would outlive the view, with callbacks still pointing at it.
// If the layer was destroyed first the pointers are null, and deleting null does nothing.
SelectionToolbarView::~SelectionToolbarView() {
    delete underlay_.data();
    delete dismissArea_.data();
    delete palette_.data();
}

QSize SelectionToolbarView::sizeHint() const {
    return toolbar::layout().size.toSize();
}

void SelectionToolbarView::setContent(ToolbarContent content) {
    content_ = std::move(content);
    // The same index is used for flags and buttons, so the tools must come first among the items
    // and in the order of the flags.
    for (std::size_t i = 0; i < content_.isActive.size(); ++i)
        buttons_[i]->setActive(content_.isActive[i], hasContent_);
    // Set after the loop, so that the first content can reach the buttons with a different second
    // argument than later ones.
    hasContent_ = true;
    // The colour is handed to the button only at paint time, so the button cannot report this
    // change itself.
    update(buttonPaintRect(QRectF(buttons_[index(Item::color)]->geometry())).toAlignedRect());
    if (palette_)
        palette_->setSelectedColor(content_.selectedColor);
}

QRectF SelectionToolbarView::barInLayer() const {
    if (!layer_)
        return QRectF(QPointF(0, 0), QSizeF(size()));
    // mapTo requires the layer to be an ancestor of the view.
    return QRectF(QPointF(mapTo(layer_, QPoint(0, 0))), QSizeF(size()));
}

// Measures the bar in the layer, makes the material from the pixels around it and shares the
// result with the underlay. It has to run again whenever the bar moves, changes size or gets other
// pixels behind it.
void SelectionToolbarView::place() {
    const QRectF bar = barInLayer();
    if (!underlay_) {
        const QRectF here(QPointF(0, 0), bar.size());
        const BarGlass glass = barGlass(Backdrop{}, here, here);
        material_ = glass.material;
        setScheme(glass.scheme);
        update();
        return;
    }
    underlay_->setBar(bar);
    // One material for the bar and its tooltips, made once per placement; the scheme comes
    // from the pixels behind the bar, whatever the desktop's colours.
    const QRectF area = glassArea(bar, layer_->height()).translated(bar.topLeft());
    const BarGlass glass = barGlass(backdropOf(layer_, area), area, bar);
    underlay_->setMaterial(glass.material);
    material_ = glass.material;
    // The underlay keeps layer coordinates, while the view paints in its own. With the bar at
    // (100, 200), an area starting at (90, 150) starts at (-10, -50) here.
    material_.area.translate(-bar.topLeft());
    setScheme(glass.scheme);
    restack();
    update();
}

// An open palette is updated too, since a new placement can switch the scheme while it is showing.
void SelectionToolbarView::setScheme(const Scheme& scheme) {
    scheme_ = scheme;
    if (underlay_) {
        underlay_->setScheme(scheme_);
        underlay_->update();
    }
    if (palette_) {
        palette_->setScheme(scheme_);
        palette_->update();
    }
}

void SelectionToolbarView::setDecorationsVisible(bool visible) {
    if (underlay_)
        underlay_->setVisible(visible);
    if (!visible)
        setPaletteOpen(false);
}

// stackUnder works only between siblings, so this finds the widget that sits directly in the
// layer: the host when its parent is the layer, otherwise the view itself.
QWidget* SelectionToolbarView::barInLayerWidget() {
    QWidget* host = parentWidget();
    return host && host->parentWidget() == layer_ ? host : this;
}

void SelectionToolbarView::restack() {
    QWidget* bar = barInLayerWidget();
    // Each stackUnder puts its widget directly below the bar, so the later one ends up above the
    // earlier. From the bottom: underlay, dismiss area, bar, palette.
    if (underlay_)
        underlay_->stackUnder(bar);
    // Right under the bar: a press anywhere else closes the palette, while the bar's buttons
    // keep their hover and their clicks.
    if (dismissArea_)
        dismissArea_->stackUnder(bar);
    if (palette_)
        palette_->raise();
}

void SelectionToolbarView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBar(painter, QRectF(QPointF(0, 0), toolbar::layout().size), material_, scheme_);
    const QRect exposed = event->rect();
    for (const ToolbarButton* b : buttons_) {
        const QRectF frame(b->geometry());
        // Tested with the same rectangle the update calls use, so a repaint requested for a button
        // never skips it.
        if (buttonPaintRect(frame).toAlignedRect().intersects(exposed))
            paintButton(painter, frame, b->look(content_.selectedColor), material_, scheme_);
    }
}

// Presses on the bar between its buttons stop here: they never reach the editor below. Like
// any press outside the open palette, they close it.
void SelectionToolbarView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setPaletteOpen(false);
}

void SelectionToolbarView::mouseReleaseEvent(QMouseEvent* event) {
    // Left unaccepted, the event would go on to the parent widget.
    event->accept();
}

void SelectionToolbarView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void SelectionToolbarView::clicked(Item item) {
    // Another button acts as it would without the palette, which closes first.
    if (item != Item::color)
        setPaletteOpen(false);
    // Copy the action: the call may replace the content or end the capture.
    std::function<void()> action;
    switch (item) {
    case Item::pointer:
        action = content_.onCursor;
        break;
    case Item::rectangle:
        action = content_.onRectangle;
        break;
    case Item::line:
        action = content_.onLine;
        break;
    case Item::arrow:
        action = content_.onArrow;
        break;
    case Item::text:
        action = content_.onText;
        break;
    case Item::copy:
        action = content_.onCopy;
        break;
    case Item::close:
        action = content_.onCancel;
        break;
    case Item::color:
        // The palette was deliberately not closed above for this item: the flag would then read
        // false here and the click would open it again.
        setPaletteOpen(!showColorPicker_);
        return;
    }
    if (action)
        action();
}

void SelectionToolbarView::pick(const QColor& color) {
    // Reporting the colour may destroy the view, and `alive` is null then.
    QPointer<SelectionToolbarView> alive(this);
    if (auto action = content_.onColorSelected)
        action(color);
    if (alive)
        setPaletteOpen(false);
}

void SelectionToolbarView::setPaletteOpen(bool open) {
    // Several paths ask for closing, often with nothing open; those calls end here.
    if (open == showColorPicker_)
        return;
    showColorPicker_ = open;
    if (!open) {
        // Often closed from the area's own press: it goes once the event is over.
        if (dismissArea_) {
            dismissArea_->hide();
            dismissArea_->deleteLater();
            // Cleared at once, so that reopening before the deferred deletion creates a new area
            // and leaves the old one to go.
            dismissArea_.clear();
        }
        // The palette is kept for the next opening, unlike the dismiss area, which is created anew
        // each time.
        if (palette_)
            palette_->fadeOut();
        return;
    }
    if (!layer_)
        return;
    if (!palette_) {
        palette_ = new ColorPalettePopover(*scheduler_, layer_);
        palette_->onPick = [this](const QColor& color) { pick(color); };
        palette_->onPressOutside = [this] { setPaletteOpen(false); };
    }
    palette_->setScheme(scheme_);
    palette_->setSelectedColor(content_.selectedColor);
    // The palette is placed in layer coordinates: a button at x 120 in a bar at x 300 gives 420.
    const QRectF dot =
        QRectF(buttons_[index(Item::color)]->geometry()).translated(barInLayer().topLeft());
    palette_->place(dot);
    dismissArea_ = new PaletteDismissArea(layer_);
    dismissArea_->onDismiss = [this] { setPaletteOpen(false); };
    dismissArea_->show();
    palette_->fadeIn();
    // Comes last because a new child starts on top of its siblings, where the dismiss area would
    // cover the bar.
    restack();
}

void SelectionToolbarView::hoverChanged(Item item, bool hovered) {
    if (!isTool(item))
        return;
    // The frame also identifies the tooltip's owner. If the next button reports its hover before
    // this one reports leaving, the tooltip already belongs to the other frame and stays.
    const QRectF frame(buttons_[index(item)]->geometry());
    if (hovered)
        setTooltip(TooltipData{QString::fromUtf8(info(item).keyLetter), frame});
    else if (tooltipInfo_ && tooltipInfo_->rect == frame)
        setTooltip(std::nullopt);
}

// tooltipInfo_ is the tooltip wanted now, shownTooltip_ the one last drawn, which keeps its text
// while fading out. Returning to the same button at opacity 0.4 fades up from 0.4; moving to
// another starts from 0.
void SelectionToolbarView::setTooltip(std::optional<TooltipData> tooltip) {
    if (tooltip == tooltipInfo_)
        return;
    tooltipInfo_ = std::move(tooltip);
    if (tooltipInfo_) {
        // One tooltip only: a new one takes the place of one still fading out.
        if (!(shownTooltip_ == *tooltipInfo_))
            tooltipOpacity_.jumpTo(0);
        shownTooltip_ = *tooltipInfo_;
        tooltipOpacity_.animateTo(1, motion::tooltipTiming, [this] { showTooltip(); });
    } else {
        tooltipOpacity_.animateTo(0, motion::tooltipTiming, [this] { showTooltip(); });
    }
    // The animation calls back only from its ticks, so the new text and starting opacity are drawn
    // now.
    showTooltip();
}

void SelectionToolbarView::showTooltip() {
    if (!underlay_)
        return;
    const double layerHeight = layer_ ? layer_->height() : 1e6;
    const QSizeF size = tooltipSize(shownTooltip_.text);
    const QPointF center = tooltipCenter(shownTooltip_.rect, barInLayer(), size, layerHeight);
    // The material covers the tooltips' side of the bar as it was when placed; where the
    // layer has since changed height and the tooltip flips, it is made again.
    const QRectF tip(center - QPointF(size.width() / 2, size.height() / 2), size);
    // place does not call back into this method, so the material is made at most once per call.
    if (!shownTooltip_.text.isEmpty() && !material_.area.contains(tip))
        place();
    underlay_->setTooltip(shownTooltip_.text, center, tooltipOpacity_.value());
}

} // namespace karvo::toolbar
