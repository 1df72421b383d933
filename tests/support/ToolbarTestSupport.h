// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ManualScheduler.h"
#include "toolbar/SelectionToolbar.h"
#include "toolbar/SelectionToolbarView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace karvo::test {

// Stands in for the editor's view: paints a known backdrop and records the presses that reach
// it.
class ToolbarLayer final : public QWidget {
public:
    std::function<void(QPainter&, const QRect&)> paintBackdrop = [](QPainter& p, const QRect& r) {
        p.fillRect(r, QColor(200, 200, 200));
    };
    std::vector<QPoint> presses;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        paintBackdrop(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override {
        presses.push_back(event->position().toPoint());
    }
};

// A shown layer with a toolbar at (100, 100), driven by real mouse events on a manual clock.
class ToolbarFixture {
public:
    static constexpr QPoint barOrigin{100, 100};

    ToolbarFixture() {
        layer.resize(800, 400);
        layer.show();
        (void)QTest::qWaitForWindowExposed(&layer);
        createToolbar();
    }

    void createToolbar() {
        bar = std::make_unique<SelectionToolbar>(&layer, scheduler);
        bar->setGeometry(QRect(barOrigin, bar->sizeHint()));
        bar->show();
    }

    toolbar::SelectionToolbarView* view() const { return bar->hostingView(); }
    toolbar::ToolbarButton* button(toolbar::Item item) const { return view()->button(item); }
    // A button's frame and centre in the layer's coordinates.
    QRect frameInLayer(toolbar::Item item) const {
        return button(item)->geometry().translated(barOrigin);
    }
    void click(toolbar::Item item) { QTest::mouseClick(button(item), Qt::LeftButton); }
    void hover(toolbar::Item item) { QTest::mouseMove(button(item)); }
    void moveTo(QPoint layerPoint) { QTest::mouseMove(&layer, layerPoint); }
    void clickLayer(QPoint layerPoint) {
        QWidget* target = layer.childAt(layerPoint);
        if (!target)
            target = &layer;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                          target->mapFrom(&layer, layerPoint));
    }
    // The layer as shown, children included.
    QImage shot() { return layer.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void settle() { scheduler.advance(1000); }

    ManualScheduler scheduler;
    ToolbarLayer layer;
    std::unique_ptr<SelectionToolbar> bar;
};

} // namespace karvo::test
