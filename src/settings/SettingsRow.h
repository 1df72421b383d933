// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

class QWidget;
class QHBoxLayout;

namespace karvo {

// One row of a settings tab: badge, title, flexible space, then `control`, which screen readers
// know by the title unless it has an accessible name of its own. The badge is drawing only.
QHBoxLayout* settingsRow(const QString& symbol, const QColor& color, const QString& title,
                         QWidget* control, QWidget* parent);

} // namespace karvo
