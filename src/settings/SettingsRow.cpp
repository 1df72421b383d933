// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsRow.h"

#include "settings/Badge.h"

#include <QHBoxLayout>
#include <QLabel>

namespace karvo {

QHBoxLayout* settingsRow(const QString& symbol, const QColor& color, const QString& title,
                         QWidget* control, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new Badge(symbol, color, parent), 0, Qt::AlignVCenter);
    auto* label = new QLabel(title, parent);
    label->setBuddy(control);
    // A control that shows no words of its own (a folder's name, a recorder) is named by the
    // row for screen readers.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(title);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

} // namespace karvo
