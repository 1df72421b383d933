// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

namespace karvo {

// A row's symbol: drawn at 16 points in its colour, centred on a 28 × 28 rounded square (radius
// 6) of the same colour at opacity 0.15. The symbols are our own SVGs.
class Badge final : public QWidget {
    Q_OBJECT
public:
    Badge(const QString& symbol, const QColor& color, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    const QColor& color() const { return color_; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor color_;
};

// The named colours of the badges.
namespace badgeColor {
inline const QColor indigo{88, 86, 214};
inline const QColor orange{255, 149, 0};
inline const QColor blue{0, 122, 255};
inline const QColor purple{175, 82, 222};
inline const QColor green{52, 199, 89};
} // namespace badgeColor

} // namespace karvo
